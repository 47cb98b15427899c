/*
 * Turns the command line's records into JSON or aligned text and writes the result to the standard
 * streams. The WriteJson overloads emit each member through Text and Texts. Readable text is built
 * by Table and Fields, which size their columns with Width and get their labels from Label.
 * RichTextOutline walks the rich-text tree depth by depth, with OutlineInline and OutlineInlines
 * calling each other. Out and Err pass each text through Printable before writing it, while
 * OutBytes and ErrRaw write what they are given. ProgressBar remembers the last line it drew, so
 * it touches the terminal only when that line changes.
 */
#include "Output.h"

#include "Platform/ResourceLoader.h"

#include <QLocale>

#include <cstdio>
#include <unistd.h>

namespace Velmora::Cli {

namespace {

// StringOrNull is what turns an unset QString into null, which keeps the header's rule for every
// member written here.
void Text(Json::Writer& writer, std::string_view key, const QString& value)
{
    writer.Key(key).StringOrNull(value);
}

// Elements go through the same StringOrNull call as single members; an empty list is written as an
// empty array.
void Texts(Json::Writer& writer, std::string_view key, const QStringList& values)
{
    writer.Key(key).BeginArray();
    for (const QString& value : values)
        writer.StringOrNull(value);
    writer.EndArray();
}

// Shared by the TrackedApp and UpdateableApp overloads, so an UpdateableApp's object begins with
// the same members in the same order. InstallDate is written with String, not StringOrNull, so it
// always appears as its ISO text.
void TrackedMembers(Json::Writer& writer, const TrackedApp& app)
{
    Text(writer, "Id", app.Id);
    Text(writer, "Name", app.Name);
    Text(writer, "Icon", app.Icon);
    Text(writer, "InstalledVersion", app.InstalledVersion);
    Text(writer, "RepositoryUrl", app.RepositoryUrl);
    Text(writer, "AppUrl", app.AppUrl);
    writer.Key(std::string_view("InstallDate")).String(app.InstallDate.ToIsoString());
    Text(writer, "InstalledVersionText", app.InstalledVersionText());
}

// Display width of a text: one column per character, none for combining marks.
qsizetype Width(const QString& text)
{
    // Counts UTF-16 units but skips low surrogates, so a surrogate pair counts once; non-spacing
    // and enclosing marks count zero. Example: "e" followed by U+0301 has length 2 but width 1.
    qsizetype width = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue;
        ++width;
    }
    return width;
}

QString Pad(const QString& text, qsizetype width)
{
    // Spaces are added up to `width`; a text already that wide or wider gets none because of the
    // max with 0. Example: Pad("Id", 5) gives "Id" plus three spaces.
    return text + QString(std::max<qsizetype>(0, width - Width(text)), QLatin1Char(' '));
}

// One line of a cell: line breaks and tabs would break the columns.
QString OneLine(QString text)
{
    // Each of the three characters becomes one space, so "a\r\nb" becomes "a", two spaces, "b".
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

QString Size(qint64 bytes)
{
    // The C locale keeps the output the same whatever the user's locale is; one decimal, with
    // traditional units on base 1024.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

// ---- JSON

void WriteJson(Json::Writer& writer, const AppItem& app)
{
    // Members follow this order in the output; Versions becomes an array of objects that each hold
    // Version and DownloadUrl.
    writer.BeginObject();
    Text(writer, "Id", app.Id);
    Text(writer, "Name", app.Name);
    Text(writer, "Summary", app.Summary);
    Text(writer, "Description", app.Description);
    Text(writer, "Icon", app.Icon);
    Text(writer, "Banner", app.Banner);
    Text(writer, "Publisher", app.Publisher);
    Text(writer, "DownloadUrl", app.DownloadUrl);
    Text(writer, "CertificateUrl", app.CertificateUrl);
    Text(writer, "Size", app.Size);
    Text(writer, "Version", app.Version);
    Text(writer, "MinVersion", app.MinVersion);
    Text(writer, "Category", app.Category);
    Text(writer, "BaseUrl", app.BaseUrl);
    Text(writer, "AppUrl", app.AppUrl);
    Text(writer, "EntryJsonUrl", app.EntryJsonUrl);
    Text(writer, "OS", app.OS);
    Text(writer, "AppType", app.AppType);
    Texts(writer, "Capabilities", app.Capabilities);
    writer.Key(std::string_view("Versions")).BeginArray();
    for (const AppVersionInfo& version : app.Versions) {
        writer.BeginObject();
        Text(writer, "Version", version.Version);
        Text(writer, "DownloadUrl", version.DownloadUrl);
        writer.EndObject();
    }
    writer.EndArray();
    Texts(writer, "Screenshots", app.Screenshots);
    writer.EndObject();
}

void WriteJson(Json::Writer& writer, const Repository& repository)
{
    writer.BeginObject();
    Text(writer, "Url", repository.Url);
    Text(writer, "Name", repository.Name);
    Text(writer, "Creator", repository.Creator);
    Text(writer, "LastUpdated", repository.LastUpdated);
    writer.EndObject();
}

void WriteJson(Json::Writer& writer, const CategoryData& category)
{
    writer.BeginObject();
    Text(writer, "Id", category.Id);
    Text(writer, "Key", category.Key);
    Text(writer, "Name", category.Name);
    Text(writer, "IconGlyph", category.IconGlyph);
    writer.EndObject();
}

void WriteJson(Json::Writer& writer, const TrackedApp& app)
{
    writer.BeginObject();
    TrackedMembers(writer, app);
    writer.EndObject();
}

void WriteJson(Json::Writer& writer, const UpdateableApp& app)
{
    writer.BeginObject();
    TrackedMembers(writer, app);
    Text(writer, "NewVersion", app.NewVersion);
    Text(writer, "VersionProgress", app.VersionProgress());
    writer.EndObject();
}

void WriteJson(Json::Writer& writer, const RepositoryInfo& info)
{
    writer.BeginObject();
    Text(writer, "Url", info.Url);
    Text(writer, "Creator", info.Creator);
    Text(writer, "LastUpdated", info.LastUpdated);
    if (!info.KeyId.isEmpty())
        Text(writer, "KeyId", info.KeyId); // a signed repository only: the shape of the others stays as it was
    writer.EndObject();
}

// ---- Readable text

QString Label(const QString& member)
{
    // Looks up the resource "CliField_" followed by the member name; when that gives an empty
    // string, the member name itself is the label, so an untranslated "Id" shows as "Id".
    const QString text = Platform::ResourceLoader::GetString(QStringLiteral("CliField_") + member);
    return text.isEmpty() ? member : text;
}

QString YesNo(bool value)
{
    // Unlike Label, there is no fallback: the text comes back exactly as the loader returns it.
    return Platform::ResourceLoader::GetString(value ? QStringLiteral("CliYes") : QStringLiteral("CliNo"));
}

QString Table::ToText() const
{
    // Widths start from the headers and grow to the widest one-line cell of each row. Cells past
    // the header count are ignored, and a short row gets empty cells through value(i). Example:
    // headers "Id","Name" and row "abc","x" give widths 3 and 4, so the lines read "Id   Name" and
    // "abc  x".
    QList<qsizetype> widths;
    for (const QString& header : _headers)
        widths.append(Width(header));
    for (const QStringList& row : _rows) {
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Width(OneLine(row[i])));
    }
    auto line = [&widths](const QStringList& cells) {
        QString text;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            const QString cell = OneLine(cells.value(i));
            // Columns are separated by two spaces. The last column is not padded, so no line ends
            // in trailing spaces.
            text += i + 1 < widths.size() ? Pad(cell, widths[i]) + QStringLiteral("  ") : cell;
        }
        return text + QLatin1Char('\n');
    };
    QString text = line(_headers);
    for (const QStringList& row : _rows)
        text += line(row);
    return text;
}

QString Fields::ToText() const
{
    // The width is the longest label plus one for its colon. Example: "Id" and "Name" give 5, so
    // each value starts in column 6, and continuation lines are indented by width+1, which is also
    // 6.
    qsizetype width = 0;
    for (const auto& item : _items)
        width = std::max(width, Width(item.first) + 1);
    QString text;
    const QString indent(width + 1, QLatin1Char(' '));
    for (const auto& [label, value] : _items) {
        // Splitting an empty value still yields one empty element, so takeFirst always has
        // something to take, and "Label:" is printed with an empty value. Empty continuation lines
        // are written as a bare newline, with no indent.
        QStringList lines = value.split(QLatin1Char('\n'));
        text += Pad(label + QLatin1Char(':'), width) + QLatin1Char(' ') + lines.takeFirst() + QLatin1Char('\n');
        for (const QString& more : lines)
            text += (more.isEmpty() ? QString() : indent + more) + QLatin1Char('\n');
    }
    return text;
}

QString AppsTable(const QList<AppItemPtr>& apps)
{
    // An empty list prints one localised message line instead of a table that has only headers.
    if (apps.isEmpty())
        return Platform::ResourceLoader::GetString(QStringLiteral("CliNoApps")) + QLatin1Char('\n');
    Table table({Label(QStringLiteral("Id")), Label(QStringLiteral("Name")), Label(QStringLiteral("Version")),
                 Label(QStringLiteral("Category")), Label(QStringLiteral("AppType")),
                 Label(QStringLiteral("Publisher")), Label(QStringLiteral("BaseUrl"))});
    for (const AppItemPtr& app : apps)
        table.AddRow({app->Id, app->Name, app->Version, app->Category, app->AppType, app->Publisher, app->BaseUrl});
    return table.ToText();
}

QString AppDetails(const AppItem& app)
{
    Fields fields;
    auto add = [&fields](const char* member, const QString& value) {
        fields.Add(Label(QString::fromLatin1(member)), value);
    };
    add("Id", app.Id);
    add("Name", app.Name);
    add("Publisher", app.Publisher);
    add("Summary", app.Summary);
    add("Version", app.Version);
    add("AppType", app.AppType);
    add("Category", app.Category);
    add("Size", app.Size);
    add("MinVersion", app.MinVersion);
    add("OS", app.OS);
    add("DownloadUrl", app.DownloadUrl);
    add("CertificateUrl", app.CertificateUrl);
    add("Icon", app.Icon);
    add("Banner", app.Banner);
    add("BaseUrl", app.BaseUrl);
    add("AppUrl", app.AppUrl);
    add("EntryJsonUrl", app.EntryJsonUrl);
    // Each version takes its own line, "version  url"; Fields then indents these extra lines under
    // the first. Trimming the description drops leading and trailing blank lines.
    QStringList versions;
    for (const AppVersionInfo& version : app.Versions)
        versions.append(version.Version + QStringLiteral("  ") + version.DownloadUrl);
    add("Versions", versions.join(QLatin1Char('\n')));
    add("Capabilities", app.Capabilities.join(QStringLiteral(", ")));
    add("Screenshots", app.Screenshots.join(QLatin1Char('\n')));
    add("Description", app.Description.trimmed());
    return fields.ToText();
}

QString RepositoriesTable(const QList<RepositoryPtr>& repositories)
{
    // There is no empty check here, so an empty registry prints only the header line.
    Table table({Label(QStringLiteral("Url")), Label(QStringLiteral("Name")), Label(QStringLiteral("Creator")),
                 Label(QStringLiteral("LastUpdated"))});
    for (const RepositoryPtr& repository : repositories)
        table.AddRow({repository->Url, repository->Name, repository->Creator, repository->LastUpdated});
    return table.ToText();
}

QString CategoriesTable(const QList<CategoryData>& categories)
{
    Table table({Label(QStringLiteral("Key")), Label(QStringLiteral("Name"))});
    for (const CategoryData& category : categories)
        table.AddRow({category.Key, category.Name});
    return table.ToText();
}

QString TrackedTable(const QList<TrackedApp>& apps)
{
    if (apps.isEmpty())
        return Platform::ResourceLoader::GetString(QStringLiteral("CliNoInstalledApps")) + QLatin1Char('\n');
    Table table({Label(QStringLiteral("Id")), Label(QStringLiteral("Name")),
                 Label(QStringLiteral("InstalledVersion")), Label(QStringLiteral("InstallDate")),
                 Label(QStringLiteral("RepositoryUrl"))});
    for (const TrackedApp& app : apps) {
        // The table shows minutes in a fixed pattern, while the JSON output carries the full ISO
        // text of the same date.
        table.AddRow({app.Id, app.Name, app.InstalledVersion,
                      app.InstallDate.ToQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), app.RepositoryUrl});
    }
    return table.ToText();
}

QString UpdatesTable(const QList<UpdateableApp>& apps)
{
    if (apps.isEmpty())
        return Platform::ResourceLoader::GetString(QStringLiteral("AllAppsUpd")) + QLatin1Char('\n');
    Table table({Label(QStringLiteral("Id")), Label(QStringLiteral("Name")),
                 Label(QStringLiteral("VersionProgress")), Label(QStringLiteral("RepositoryUrl"))});
    for (const UpdateableApp& app : apps)
        table.AddRow({app.Id, app.Name, app.VersionProgress(), app.RepositoryUrl});
    return table.ToText();
}

// ---- Rich text

namespace {

QString Number(double value)
{
    // Six significant digits in the shortest form: 12.5 stays "12.5", and 1234567 becomes
    // "1.23457e+06".
    return QString::number(value, 'g', 6);
}

QString ColorText(const RichText::Color& color)
{
    // Alpha comes first, then red, green and blue, for example "(255,0,128,255)".
    return QStringLiteral("(%1,%2,%3,%4)").arg(color.A).arg(color.R).arg(color.G).arg(color.B);
}

QString ThicknessText(const RichText::Thickness& t)
{
    // Left, top, right and bottom, separated by commas with no spaces.
    return QStringLiteral("%1,%2,%3,%4").arg(Number(t.Left), Number(t.Top), Number(t.Right), Number(t.Bottom));
}

// A text on one line, quoted, its line breaks and control characters made visible.
QString Quoted(const QString& text)
{
    // Quotes and backslashes get a backslash in front, a line feed becomes "\n", and other C0
    // characters and DEL become "\x" plus two lowercase hex digits, so a tab shows as "\x09" and a
    // carriage return as "\x0d".
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            quoted += QStringLiteral("\\n");
        else if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

void OutlineInlines(QString& out, const RichText::InlineCollection& inlines, int depth);

void OutlineInline(QString& out, const RichText::Inline& element, int depth)
{
    using RichText::InlineKind;
    // Indexed by int(Kind), so this table must list the InlineKind enumerators in their declared
    // order.
    static const char* const kinds[] = {"Run", "Span", "Bold", "Italic", "Hyperlink", "InlineContainer"};
    QStringList parts{QString::fromLatin1(kinds[int(element.Kind)])};
    if (element.Kind == InlineKind::Run)
        parts.append(Quoted(element.Text));
    if (element.Kind == InlineKind::Hyperlink)
        parts.append(element.NavigateUri.isEmpty() ? QStringLiteral("(no target)")
                                                   : QStringLiteral("-> ") + element.NavigateUri.toString());
    // Only the attributes that are set are listed. FontWeight, FontStyle and TextDecorations print
    // a single word when they test true, and their values are not shown.
    if (!element.FontFamily.isNull())
        parts.append(QStringLiteral("font ") + element.FontFamily);
    if (element.FontSize)
        parts.append(QStringLiteral("size ") + Number(*element.FontSize));
    if (element.FontWeight)
        parts.append(QStringLiteral("bold"));
    if (element.FontStyle)
        parts.append(QStringLiteral("italic"));
    if (element.Foreground)
        parts.append(QStringLiteral("foreground ") + ColorText(*element.Foreground));
    if (element.TextDecorations)
        parts.append(QStringLiteral("strikethrough"));
    // Parts are joined by two spaces and indented two spaces per level.
    out += QString(depth * 2, QLatin1Char(' ')) + parts.join(QStringLiteral("  ")) + QLatin1Char('\n');

    // A container's Border goes one level deeper than the container and its TextBlock two levels
    // deeper. At depth 1 that gives indents of 2, 4 and 6 spaces.
    if (element.Kind == InlineKind::InlineContainer && element.Child) {
        const RichText::Border& box = *element.Child;
        QStringList border{QStringLiteral("Border")};
        if (box.Background)
            border.append(QStringLiteral("background ") + ColorText(*box.Background));
        if (box.BorderBrush)
            border.append(QStringLiteral("border ") + ColorText(*box.BorderBrush));
        if (box.BorderThickness)
            border.append(QStringLiteral("thickness ") + ThicknessText(*box.BorderThickness));
        if (box.CornerRadius)
            border.append(QStringLiteral("radius %1,%2,%3,%4")
                              .arg(Number(box.CornerRadius->TopLeft), Number(box.CornerRadius->TopRight),
                                   Number(box.CornerRadius->BottomRight), Number(box.CornerRadius->BottomLeft)));
        if (box.Padding)
            border.append(QStringLiteral("padding ") + ThicknessText(*box.Padding));
        if (box.Height)
            border.append(QStringLiteral("height ") + Number(*box.Height));
        if (box.HorizontalAlignment)
            border.append(QStringLiteral("stretch"));
        out += QString((depth + 1) * 2, QLatin1Char(' ')) + border.join(QStringLiteral("  ")) + QLatin1Char('\n');
        if (box.Child) {
            const RichText::TextBlock& block = *box.Child;
            QStringList text{QStringLiteral("TextBlock"), Quoted(block.Text)};
            if (!block.FontFamily.isNull())
                text.append(QStringLiteral("font ") + block.FontFamily);
            if (block.FontSize)
                text.append(QStringLiteral("size ") + Number(*block.FontSize));
            if (block.TextWrapping)
                text.append(QStringLiteral("wrap"));
            if (block.Foreground)
                text.append(QStringLiteral("foreground ") + ColorText(*block.Foreground));
            out += QString((depth + 2) * 2, QLatin1Char(' ')) + text.join(QStringLiteral("  ")) + QLatin1Char('\n');
        }
    }
    // Nested inlines come after the container lines, one level deeper, so the indentation follows
    // the depth of the tree.
    OutlineInlines(out, element.Inlines, depth + 1);
}

void OutlineInlines(QString& out, const RichText::InlineCollection& inlines, int depth)
{
    for (const RichText::Inline& element : inlines)
        OutlineInline(out, element, depth);
}

} // namespace

QString RichTextOutline(const RichText::RichTextDocument& document)
{
    QString out;
    for (const RichText::Paragraph& paragraph : document.Blocks) {
        // Paragraphs start at column 0 and their inlines at depth 1, which is two spaces.
        out += QStringLiteral("Paragraph  margin ") + ThicknessText(paragraph.Margin) + QLatin1Char('\n');
        OutlineInlines(out, paragraph.Inlines, 1);
    }
    return out;
}

// ---- Streams

QString Printable(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // C0 characters other than line feed and tab, and also DEL and C1 (0x7F–0x9F), become
        // U+FFFD. That covers carriage return and ESC, so repository text cannot move the cursor
        // or start an escape sequence.
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F))
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

void Out(const QString& text)
{
    OutBytes(Printable(text).toUtf8());
}

void OutBytes(const QByteArray& bytes)
{
    // Flushing after each write makes output appear at once, in the order it was written relative
    // to standard error.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void Err(const QString& text)
{
    ErrRaw(Printable(text));
}

void ErrRaw(const QString& text)
{
    // Printable is skipped here, so ProgressBar can send its own escape sequence through this
    // function; callers should pass only text they built themselves.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Decided once: if standard error is redirected to a file or a pipe, nothing is ever drawn.
ProgressBar::ProgressBar() : _enabled(::isatty(::fileno(stderr)) == 1) {}

void ProgressBar::Update(const DownloadProgress& progress)
{
    if (!_enabled)
        return;
    // Any state other than Copying clears the bar. A carriage return plus ESC[K wipes a line that
    // was drawn, and clearing _last makes the next copying phase draw even a line identical to the
    // old one.
    if (progress.CurrentState != DownloadProgress::State::Copying) {
        if (_drawn)
            ErrRaw(QStringLiteral("\r\033[K"));
        _drawn = false;
        _last.clear();
        return;
    }
    QString line;
    // With a known positive total, the bar has 30 cells and filled = percent/100*30, truncated;
    // 50% gives 15 '#' and 15 '-'. Each arg call fills the lowest remaining markers, so the chain
    // fills %1–%2, then %3 (the percent right-aligned in 3 columns), then %4–%5.
    if (progress.Total && *progress.Total > 0) {
        constexpr int width = 30;
        const double percent = progress.Percent();
        const int filled = int(percent / 100.0 * width);
        line = QStringLiteral("[%1%2] %3%  %4 / %5")
                   .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char('-')))
                   .arg(int(percent), 3)
                   .arg(Size(progress.Copied), Size(*progress.Total));
    } else {
        // When the total is unknown or zero, a fixed row of 30 '~' is drawn with the bytes copied
        // so far.
        line = QStringLiteral("[%1] %2").arg(QString(30, QLatin1Char('~')), Size(progress.Copied));
    }
    // Progress signals that would draw the same text write nothing, so a steady state does not
    // keep redrawing the terminal.
    if (line == _last)
        return;
    _last = line;
    _drawn = true;
    // The carriage return goes back to the start of the line and ESC[K erases what was there, so a
    // shorter line leaves no trace of the longer one.
    ErrRaw(QStringLiteral("\r\033[K") + line);
}

void ProgressBar::Watch(PackageDownload& job)
{
    // With `job` as the context object, the connection ends when the job is destroyed; the lambda
    // captures `this`, so the bar must live as long as the job can emit.
    QObject::connect(&job, &PackageDownload::BarChanged, &job, [this, &job] { Update(job.BarState()); });
}

} // namespace Velmora::Cli
