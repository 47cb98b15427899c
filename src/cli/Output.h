#pragma once

#include "Models/CategoryData.h"
#include "Models/AppItem.h"
#include "Models/Repository.h"
#include "Models/TrackedApp.h"
#include "Models/UpdateableApp.h"
#include "Platform/Json.h"
#include "Services/Packages/PackageInstaller.h"
#include "Services/Catalog/RepositoryActions.h"
#include "Services/Markdown/RichText.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Velmora::Cli {

// The records as JSON: the members in declaration order, an unset text as null.
void WriteJson(Json::Writer& writer, const AppItem& app);
void WriteJson(Json::Writer& writer, const Repository& repository);
void WriteJson(Json::Writer& writer, const CategoryData& category);
void WriteJson(Json::Writer& writer, const TrackedApp& app);
void WriteJson(Json::Writer& writer, const UpdateableApp& app);
void WriteJson(Json::Writer& writer, const RepositoryInfo& info);

template <typename List>
void WriteJsonList(Json::Writer& writer, const List& items)
{
    writer.BeginArray();
    for (const auto& item : items) {
        if constexpr (requires { *item; })
            WriteJson(writer, *item);
        else
            WriteJson(writer, item);
    }
    writer.EndArray();
}

// The label of a record member in the interface language.
QString Label(const QString& member);
QString YesNo(bool value);

// Columns aligned to their widest cell, a header line first.
class Table
{
public:
    explicit Table(QStringList headers) : _headers(std::move(headers)) {}
    void AddRow(QStringList cells) { _rows.append(std::move(cells)); }
    QString ToText() const;

private:
    QStringList _headers;
    QList<QStringList> _rows;
};

// "Label: value" lines with the values aligned.
class Fields
{
public:
    void Add(const QString& label, const QString& value) { _items.append({label, value}); }
    QString ToText() const;

private:
    QList<QPair<QString, QString>> _items;
};

QString AppsTable(const QList<AppItemPtr>& apps);
QString AppDetails(const AppItem& app);
QString RepositoriesTable(const QList<RepositoryPtr>& repositories);
QString CategoriesTable(const QList<CategoryData>& categories);
QString TrackedTable(const QList<TrackedApp>& apps);
QString UpdatesTable(const QList<UpdateableApp>& apps);
// The rich-text tree as an indented outline: one line per element with the attributes that are set.
QString RichTextOutline(const RichText::RichTextDocument& document);

// Writes text to standard output or standard error as UTF-8. Texts come from repositories too, so control
// characters other than line breaks and tabs are shown as U+FFFD: a description must not drive the terminal.
QString Printable(QString text);
void Out(const QString& text);
void OutBytes(const QByteArray& bytes); // as they are (JSON, whose writer escapes every control character)
void Err(const QString& text);
void ErrRaw(const QString& text);

// A progress bar on standard error while a package downloads, drawn only when standard error is a terminal.
class ProgressBar
{
public:
    ProgressBar();
    void Update(const DownloadProgress& progress);
    // Draws what `job` shows, as it changes.
    void Watch(PackageDownload& job);

private:
    bool _enabled;
    bool _drawn = false;
    QString _last;
};

} // namespace Velmora::Cli
