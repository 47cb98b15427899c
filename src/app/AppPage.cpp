/*
 * Backs the page for one catalog application. It takes the DataService's current app, shows what
 * its record holds at once, then completes it from the entry details and the list of installed
 * apps. Every shown value goes out through Assign with its change signal. Downloads, updates and
 * XAP saves run through PackageInstaller with a PackageDownload job whose progress drives the bar.
 * _isDownloading allows one run at a time, and each coroutine checks a QPointer after its awaits.
 * The rendered description is cached by source text and laid out again when the theme changes. The
 * chosen screenshot and version are indices into their list models.
 */
#include "AppPage.h"

#include "PageTypes.h"
#include "Platform/ShownText.h"
#include "Platform/CompositeFormat.h"
#include "Shell/DialogHost.h"
#include "Shell/FolderPicker.h"
#include "Shell/RichTextView.h"
#include "Shell/Theme.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/EntryDetails.h"
#include "Services/Markdown/MarkdownRenderer.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Versions/VersionComparer.h"

#include <QDesktopServices>
#include <QLocale>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

namespace Velmora {

using namespace Platform;
using namespace Shell;

namespace {

// Where the files packaged with the application live: what an image text without "http" names.
const QString PackagedFilesRoot = QStringLiteral("qrc:/packaged/");

} // namespace

// The three list models are children of the page, so they live exactly as long as it does.
AppPage::AppPage()
    : Page(PageTypes::AppPage), _versions(new VersionListModel(this)), _capabilities(new CapabilityListModel(this)),
      _screenshots(new ScreenshotListModel(this))
{
    // What the markup shows before the application's data arrives.
    HideSystemStatus();
    // Only an already rendered description is laid out again for the new theme. ShowDescription
    // reuses _description, so the Markdown is not parsed again.
    connect(&Theme::Instance(), &Theme::Changed, this, [this] {
        if (!_renderedDescription.isEmpty())
            ShowDescription();
    });
}

void AppPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(OnNavigatedToAsync());
}

QCoro::Task<> AppPage::OnNavigatedToAsync()
{
    QPointer<AppPage> self(this);
    _dataService = &DataService::GetInstance();
    _currentApp = _dataService->CurrentApp();
    if (!_currentApp)
        co_return;
    // What the catalog's record knows is shown at once; the entry.json completes it when it comes.
    UpdateAppInfo();
    // The loading flag is raised only when there is an entry.json to fetch.
    Assign(_loading, !_currentApp->EntryJsonUrl.isEmpty(), &AppPage::loadingChanged);
    QCoro::Task<> load = LoadEntryJsonAsync(_currentApp); // under way from here (tasks start at once)
    // The installed list is read while the entry loads. It is shown now for the record as it is,
    // and again after the merge, since the merge can change the version the update button
    // compares.
    co_await ShowInstalledAsync();
    if (!self)
        co_return;
    co_await std::move(load);
    if (!self)
        co_return;
    Assign(_loading, false, &AppPage::loadingChanged);
    // The same record object is shown again, now completed by the merge.
    UpdateAppInfo();
    co_await ShowInstalledAsync();
}

QCoro::Task<> AppPage::ShowInstalledAsync()
{
    QPointer<AppPage> self(this);
    // The app is pinned before the await. If the page has moved to another app by the time the
    // list arrives, the result is dropped instead of being shown under the wrong app.
    const AppItemPtr app = _currentApp;
    if (!app)
        co_return;
    QList<TrackedApp> tracked;
    try {
        tracked = co_await LocalAppsManager::LoadAppsAsync();
    } catch (const Error&) {
        // an installed list that cannot be read shows nothing installed
    }
    if (!self || app != _currentApp)
        co_return;
    // Cleared first, so an app with no record shows no installed text and no update button.
    _installed.reset();
    for (const TrackedApp& record : tracked) {
        if (record.Id == app->Id)
            _installed = record; // the last record of the identifier is the latest hand-over
    }
    const QString installed = _installed ? ShownText::Name(_installed->InstalledVersion) : QString();
    Assign(_installedText,
           _installed ? Text::FormatComposite(loader.GetString("InstalledVersionFormat"), {installed}) : QString(),
           &AppPage::installedTextChanged);
    // An update is offered only when the catalog version is newer than the installed one. A record
    // with an empty version never offers one.
    const bool newer = _installed && !app->Version.isEmpty() && IsNewerVersion(_installed->InstalledVersion, app->Version);
    Assign(_updateButtonText,
           newer ? Text::FormatComposite(loader.GetString("UpdateToFormat"), {ShownText::Name(app->Version)}) : QString(),
           &AppPage::updateButtonTextChanged);
}

void AppPage::SetDownloading(bool downloading)
{
    // _isDownloading is what blocks a second run; the button's enabled state only mirrors it.
    _isDownloading = downloading;
    Assign(_downloadButtonEnabled, !downloading, &AppPage::downloadButtonEnabledChanged);
}

QCoro::Task<> AppPage::UpdateAsync()
{
    // An empty update button text means ShowInstalledAsync offered no newer version, so no update
    // runs.
    if (_isDownloading || !_installed || !_currentApp || _updateButtonText.isEmpty())
        co_return;
    QPointer<AppPage> self(this);
    UpdateableApp update;
    // The installed record's fields are copied into the TrackedApp part of the update, and then
    // the target version is added.
    static_cast<TrackedApp&>(update) = *_installed;
    update.NewVersion = _currentApp->Version;
    SetDownloading(true);
    Assign(_handedOverText, QString(), &AppPage::handedOverTextChanged);
    std::optional<Notice> failure;
    bool handedOver = false;
    try {
        const InstallResult result = co_await PackageInstaller::InstallUpdateAsync(update, NewDownload());
        // Only an installer that was launched counts as handed over; any other outcome ends
        // without a message.
        handedOver = result.Result == InstallResult::Outcome::Launched;
    } catch (const DownloadCancelled&) {
        // the person stopped it: no dialog
    } catch (const PackageError& error) {
        failure = error.GetNotice();
    } catch (const Error& error) {
        failure = PackageError::Make(PackageError::Kind::UpdateFailed, error.Message()).GetNotice();
    }
    if (!self)
        co_return;
    // The bar is hidden before any failure dialog is shown.
    HideSystemStatus();
    if (failure)
        co_await ShowNoticeAsync(*failure);
    if (!self)
        co_return;
    if (handedOver) {
        Assign(_handedOverText, loader.GetString("HandedOverText"), &AppPage::handedOverTextChanged);
        co_await ShowInstalledAsync();
        if (!self)
            co_return;
    }
    // Also reached after a failure or a cancel, so the buttons come back. Only a page that is gone
    // skips this.
    SetDownloading(false);
}

QCoro::Task<> AppPage::LoadEntryJsonAsync(AppItemPtr app)
{
    // The merge is the catalog's own (shared with the command line); it never fails, and the arrival shows the
    // record afterwards whether it was completed or not.
    QPointer<AppPage> self(this);
    const EntryDetails::EntryLoad load = co_await EntryDetails::LoadEntryJsonAsync(std::move(app));
    if (!self)
        co_return;
    Assign(_signatureRefusalText, load.Refusal, &AppPage::signatureRefusalTextChanged);
    // An empty reason clears both notes.
    ShowUnreachable(load.Unreachable);
}

void AppPage::ShowUnreachable(const QString& reason)
{
    QString entry;
    QString download;
    if (!reason.isEmpty() && _currentApp) {
        const QUrl entryUrl(_currentApp->EntryJsonUrl);
        const QString host = ShownText::Name(entryUrl.host());
        entry = Text::FormatComposite(loader.GetString("EntryUnreachableFormat"), {host, ShownText::Summary(reason)});
        // The package on the same server cannot be fetched either, nor one whose address only the entry would have
        // given; one elsewhere may well be.
        QString package;
        try {
            package = PackageInstaller::DownloadAddress(_currentApp.get(), _selectedVersion);
        } catch (const PackageError&) {
            // no address: the entry.json would have given it
        }
        const QUrl packageUrl(package);
        // No address, or an address on the entry's host and port, gets the download note. Ports
        // are compared with scheme defaults filled in: https to the same host with and without
        // ":443" counts as the same server. An http entry on 80 and an https package on 443 do
        // not.
        if (package.isEmpty() ||
            (packageUrl.host().compare(entryUrl.host(), Qt::CaseInsensitive) == 0 &&
             packageUrl.port(packageUrl.scheme() == u"https" ? 443 : 80) ==
                 entryUrl.port(entryUrl.scheme() == u"https" ? 443 : 80)))
            download = Text::FormatComposite(loader.GetString("DownloadUnreachableFormat"), {host});
    }
    Assign(_entryUnreachableText, entry, &AppPage::entryUnreachableTextChanged);
    Assign(_downloadUnreachableText, download, &AppPage::downloadUnreachableTextChanged);
}

QString AppPage::CapabilityWords(const QString& identifier)
{
    // The table is the interface texts' "Capability_" entries, one per identifier known.
    const QString words = ViewResourceLoader().GetString(QStringLiteral("Capability_") + identifier);
    // An identifier with no entry in the table is shown as it stands.
    return words.isEmpty() ? identifier : words;
}

QString AppPage::ImageAddress(const QString& text)
{
    // A text that starts with "http" in any case (so "https" too) is kept. Anything else, such as
    // "img/icon.png", becomes "qrc:/packaged/img/icon.png". It is then parsed strictly, and an
    // invalid or relative result gives an empty address.
    QString address = text.trimmed();
    if (!address.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        address = PackagedFilesRoot + address;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return QString();
    return address;
}

void AppPage::ShowImage(QString& field, void (AppPage::*changed)(), const QString& text)
{
    // An empty or unusable image text leaves the earlier image in place rather than clearing it.
    if (text.isEmpty())
        return;
    const QString address = ImageAddress(text);
    if (!address.isEmpty())
        Assign(field, address, changed);
}

void AppPage::UpdateAppInfo()
{
    if (!_currentApp)
        return;
    const AppItem& app = *_currentApp;
    // Every refresh starts with the description collapsed.
    SetDescriptionExpanded(false);
    Assign(_appName, ShownText::Name(app.Name), &AppPage::appNameChanged);
    // A summary made of a huge description is shown only as far as the description is rendered, and a summary
    // only to a readable length.
    Assign(_summary,
           ShownText::Summary(ShownText::Prefix(app.Summary.isEmpty() ? app.Description : app.Summary,
                                               MaxRenderedDescription)),
           &AppPage::summaryChanged);
    if (!app.Description.isEmpty())
        UpdateDescriptionText(app.Description);
    ShowImage(_appIcon, &AppPage::appIconChanged, app.Icon);
    ShowImage(_appBannerImage, &AppPage::appBannerImageChanged, app.Banner);
    // A null publisher becomes an empty, non-null string; any other publisher goes through
    // ShownText::Name.
    Assign(_publisher, app.Publisher.isNull() ? QStringLiteral("") : ShownText::Name(app.Publisher),
           &AppPage::publisherChanged);
    UpdateVersionDisplay();
    UpdateCertificateAndMinVersionDisplay();
    UpdateAppTypeDisplay();
    if (app.Screenshots.isEmpty()) {
        Assign(_screenshotsVisible, false, &AppPage::screenshotsVisibleChanged);
        _screenshots->SetTexts({});
        closeScreenshot();
    } else {
        Assign(_screenshotsVisible, true, &AppPage::screenshotsVisibleChanged);
        _screenshots->SetTexts(app.Screenshots);
        // An open screenshot survives a refresh only if its index still lies inside the new list;
        // otherwise the viewer closes.
        if (_screenshotIndex >= _screenshots->rowCount())
            closeScreenshot();
        else if (_screenshotIndex >= 0)
            Q_EMIT screenshotChanged();
    }
}

void AppPage::UpdateVersionDisplay()
{
    if (!_currentApp)
        return;
    const AppItem& app = *_currentApp;
    // With zero or one version, no choice is offered. The record's own Version is the label, and
    // no version is selected for download.
    if (app.Versions.size() < 2) {
        Assign(_appVersionTextVisible, true, &AppPage::appVersionTextVisibleChanged);
        Assign(_versionComboBoxVisible, false, &AppPage::versionComboBoxVisibleChanged);
        const QString version = app.Version.isEmpty() ? loader.GetString("UnknownText") : ShownText::Name(app.Version);
        Assign(_appVersionText, Text::FormatComposite(loader.GetString("VersionLabelFormat"), {version}),
               &AppPage::appVersionTextChanged);
        _selectedVersion.reset();
        return;
    }
    Assign(_appVersionTextVisible, false, &AppPage::appVersionTextVisibleChanged);
    Assign(_versionComboBoxVisible, true, &AppPage::versionComboBoxVisibleChanged);
    // After sorting, index 0 is the newest version, so it is the one chosen first.
    _versions->SetVersions(DataService::SortVersionsNewestFirst(app.Versions));
    setVersionIndex(0);
    // Set here as well because setVersionIndex returns early when the index is already 0, as on a
    // second refresh, and would keep the old selection.
    _selectedVersion = _versions->At(0);
}

void AppPage::setVersionIndex(int index)
{
    // An index outside the list becomes -1, meaning nothing is chosen.
    if (!_versions->At(index))
        index = -1;
    if (_versionIndex == index)
        return;
    _versionIndex = index;
    Q_EMIT versionIndexChanged();
    // The chosen version is the one downloaded; choosing none keeps the last one.
    if (const std::optional<AppVersionInfo> selected = _versions->At(index))
        _selectedVersion = selected;
}

void AppPage::UpdateCertificateAndMinVersionDisplay()
{
    if (!_currentApp || _currentApp->Capabilities.isEmpty()) {
        Assign(_capabilitiesVisible, false, &AppPage::capabilitiesVisibleChanged);
        return;
    }
    Assign(_capabilitiesVisible, true, &AppPage::capabilitiesVisibleChanged);
    QStringList words;
    for (const QString& capability : _currentApp->Capabilities)
        words << CapabilityWords(capability);
    _capabilities->SetTexts(words);
}

void AppPage::UpdateAppTypeDisplay()
{
    if (!_currentApp || _currentApp->AppType.isEmpty()) {
        Assign(_appTypeTextVisible, false, &AppPage::appTypeTextVisibleChanged);
        return;
    }
    Assign(_appTypeTextVisible, true, &AppPage::appTypeTextVisibleChanged);
    // The fixed label, in the English interface in English.
    const QString label = loader.GetString("AppTypeLabel");
    Assign(_appTypeText,
           (label.isEmpty() ? QStringLiteral("Тип приложения: ") : label) + ShownText::Name(_currentApp->AppType),
           &AppPage::appTypeTextChanged);
}

void AppPage::UpdateDescriptionText(const QString& text)
{
    if (text.isEmpty())
        return;
    // The line limit is applied on every call, even when the text is unchanged, so the collapse
    // made by UpdateAppInfo reaches the view.
    Assign(_descriptionMaxLines, _isDescriptionExpanded ? Unlimited : CollapsedLines,
           &AppPage::descriptionMaxLinesChanged);
    if (text != _renderedDescription) {
        // A description past the bound is rendered up to the last line break before it, and the note says so.
        QString shown = text;
        const bool cut = text.size() > MaxRenderedDescription;
        if (cut) {
            // The search runs backwards from position MaxRenderedDescription. If that bound were
            // 1000, a break at 800 would cut at 800. A break at 300 lies before the halfway point,
            // so the cut would fall at 1000.
            const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), MaxRenderedDescription);
            shown = ShownText::Prefix(text, lineEnd > MaxRenderedDescription / 2 ? lineEnd : MaxRenderedDescription);
        }
        _description = RichText::RichTextDocument();
        MarkdownRenderer::Render(_description, shown);
        ShowDescription();
        Assign(_descriptionCutTextVisible, cut, &AppPage::descriptionCutTextVisibleChanged);
        // The full source text is the cache key, so the same text is never rendered twice.
        _renderedDescription = text;
    }
    if (HasLongDescription(text)) {
        Assign(_toggleDescriptionButtonVisible, true, &AppPage::toggleDescriptionButtonVisibleChanged);
        Assign(_toggleDescriptionButtonText, loader.GetString(_isDescriptionExpanded ? "CollapseText" : "ExpandText"),
               &AppPage::toggleDescriptionButtonTextChanged);
    } else {
        Assign(_toggleDescriptionButtonVisible, false, &AppPage::toggleDescriptionButtonVisibleChanged);
    }
}

void AppPage::ShowDescription()
{
    _descriptionParagraphs = RichTextView::Paragraphs(_description, Theme::Instance().Current());
    _descriptionPlainText = RichTextView::PlainText(_descriptionParagraphs);
    Q_EMIT descriptionChanged();
}

// Display lines are counted at 80 characters each, with an empty piece counting as one line; more
// than five lines is long. Lines of 200 and 100 characters count 3 + 2 = 5, which is not long. One
// more empty line makes 6, which is long.
bool AppPage::HasLongDescription(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Walks the pieces between line breaks without splitting the whole text: a long text is known to be long
    // after a few pieces.
    int pieces = 0;
    int count = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        // Each piece counts at least one line, so a sixth piece is long without being measured.
        if (++pieces > 5)
            return true;
        const QStringView piece = QStringView(text).mid(start, (end < 0 ? text.size() : end) - start).trimmed();
        if (piece.isEmpty())
            count += 1;
        else
            count += int(std::max<qsizetype>(1, (piece.size() + 79) / 80));
        if (count > 5)
            return true;
        if (end < 0)
            return false;
        start = end + 1;
    }
}

void AppPage::SetDescriptionExpanded(bool expanded)
{
    Assign(_isDescriptionExpanded, expanded, &AppPage::descriptionExpandedChanged);
}

void AppPage::toggleDescription()
{
    SetDescriptionExpanded(!_isDescriptionExpanded);
    // The button text and the line limit follow the new state at once, without rendering the
    // description again.
    Assign(_toggleDescriptionButtonText, loader.GetString(_isDescriptionExpanded ? "CollapseText" : "ExpandText"),
           &AppPage::toggleDescriptionButtonTextChanged);
    Assign(_descriptionMaxLines, _isDescriptionExpanded ? Unlimited : CollapsedLines,
           &AppPage::descriptionMaxLinesChanged);
}

void AppPage::showScreenshot(int index)
{
    // Indices outside the list are ignored, so the viewer does not open.
    if (index >= 0 && index < _screenshots->rowCount())
        SetScreenshotIndex(index);
}

void AppPage::ShowScreenshotAt(int index)
{
    // Previous and next move an open viewer, and stop at the ends.
    if (_screenshotIndex >= 0)
        SetScreenshotIndex(std::clamp(index, 0, int(_screenshots->rowCount()) - 1));
}

void AppPage::SetScreenshotIndex(int index)
{
    // Anything outside the list, other than -1 itself, closes the viewer.
    if (index < -1 || index >= _screenshots->rowCount())
        index = -1;
    Assign(_screenshotIndex, index, &AppPage::screenshotChanged);
}

QString AppPage::screenshotSource() const
{
    // value() gives an empty string for an index past the texts.
    return _screenshotIndex >= 0 ? _screenshots->Texts().value(_screenshotIndex) : QString();
}

QString AppPage::screenshotPositionText() const
{
    if (_screenshotIndex < 0)
        return QString();
    // The position is 1-based: index 0 of 4 screenshots is shown with the numbers 1 and 4.
    return Text::FormatComposite(loader.GetString("ScreenshotPositionFormat"),
                                 {QString::number(_screenshotIndex + 1), QString::number(_screenshots->rowCount())});
}

void AppPage::openLink(const QString& target)
{
    // Only the targets the description gave its links (web and mail addresses) are opened.
    const QUrl url = MarkdownRenderer::NavigationTarget(target);
    // An empty URL means the target was not one of the description's allowed links, so nothing
    // opens.
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

// ---- Download

void AppPage::UpdateSystemStatus()
{
    // Busy shows a moving bar at zero until byte counts arrive.
    Assign(_downloadProgressIndeterminate, true, &AppPage::downloadProgressIndeterminateChanged);
    Assign(_downloadProgressValue, 0.0, &AppPage::downloadProgressValueChanged);
    Assign(_downloadProgressVisible, true, &AppPage::downloadProgressVisibleChanged);
}

void AppPage::HideSystemStatus()
{
    Assign(_downloadProgressText, QString(), &AppPage::downloadProgressTextChanged);
    Assign(_downloadProgressVisible, false, &AppPage::downloadProgressVisibleChanged);
    Assign(_downloadProgressIndeterminate, false, &AppPage::downloadProgressIndeterminateChanged);
    Assign(_downloadProgressValue, 0.0, &AppPage::downloadProgressValueChanged);
}

void AppPage::ShowProgress(const DownloadProgress& progress)
{
    // Copying returns early so the text it sets is not cleared by the line after the switch.
    switch (progress.CurrentState) {
    case DownloadProgress::State::Idle:
        HideSystemStatus();
        break;
    case DownloadProgress::State::Busy:
        UpdateSystemStatus();
        break;
    case DownloadProgress::State::Copying:
        Assign(_downloadProgressVisible, true, &AppPage::downloadProgressVisibleChanged);
        // The bar moves without a value when the total size is unknown.
        Assign(_downloadProgressIndeterminate, !progress.Total.has_value(), &AppPage::downloadProgressIndeterminateChanged);
        Assign(_downloadProgressValue, double(progress.Percent()), &AppPage::downloadProgressValueChanged);
        Assign(_downloadProgressText, ProgressText(progress), &AppPage::downloadProgressTextChanged);
        return;
    }
    Assign(_downloadProgressText, QString(), &AppPage::downloadProgressTextChanged);
}

QString AppPage::ProgressText(const DownloadProgress& progress) const
{
    const QLocale locale(ViewResourceLoader::ViewTable());
    // With an unknown or non-positive total, only the bytes received are shown, so there is never
    // a division by zero.
    if (!progress.Total || *progress.Total <= 0)
        return Text::FormatComposite(loader.GetString("DownloadReceivedFormat"),
                                     {ShownText::Size(progress.Copied, locale)});
    // Whole percents, rounded down: 100 % only once every byte is there.
    const qint64 percent = std::clamp<qint64>(progress.Copied * 100 / *progress.Total, 0, 100);
    return Text::FormatComposite(loader.GetString("DownloadProgressFormat"),
                                 {locale.toString(percent), ShownText::SizeNumber(progress.Copied, *progress.Total, locale),
                                  ShownText::Size(*progress.Total, locale)});
}

QCoro::Task<> AppPage::ShowNoticeAsync(Notice notice)
{
    co_await DialogHost::Current().Show(notice.Title, notice.Text, notice.PrimaryButton, notice.SecondaryButton);
}

DownloadJob AppPage::NewDownload()
{
    DownloadJob job = std::make_shared<PackageDownload>();
    // The shared pointer owns the job. This keeps QML from deleting it once downloadChanged
    // exposes it.
    QQmlEngine::setObjectOwnership(job.get(), QQmlEngine::CppOwnership);
    PackageDownload* raw = job.get();
    // raw is a plain pointer because the lambda must not keep the job alive; the connection goes
    // away with the job or with the page.
    connect(raw, &PackageDownload::BarChanged, this, [this, raw] { ShowProgress(raw->BarState()); });
    // Replacing _download makes cancel and the view follow the newest job only.
    _download = job;
    Q_EMIT downloadChanged();
    return job;
}

void AppPage::cancelDownload()
{
    if (_download)
        _download->cancel();
}

QCoro::Task<> AppPage::DownloadAsync()
{
    if (_isDownloading)
        co_return;
    QPointer<AppPage> self(this);
    const AppItemPtr app = _currentApp;
    const std::optional<AppVersionInfo> selected = _selectedVersion;
    std::optional<Notice> refusal;
    try {
        // The address is checked before anything turns busy, so a refusal is only a dialog and the
        // buttons never turn off.
        PackageInstaller::DownloadAddress(app.get(), selected);
    } catch (const PackageError& error) {
        refusal = error.GetNotice();
    }
    if (refusal) {
        co_await ShowNoticeAsync(*refusal);
        co_return;
    }

    // One run at a time: two runs would drive one progress bar and write one file.
    SetDownloading(true);
    Assign(_handedOverText, QString(), &AppPage::handedOverTextChanged);
    const DownloadJob job = NewDownload();
    std::optional<Notice> failure;
    InstallResult result;
    try {
        result = co_await PackageInstaller::DownloadAndInstallAsync(app, selected, job);
    } catch (const DownloadCancelled&) {
        // the person stopped it: no dialog
    } catch (const PackageError& error) {
        failure = error.GetNotice();
    } catch (const Error& error) {
        failure = PackageError::Make(PackageError::Kind::DownloadFailed, error.Message()).GetNotice();
    }
    if (self) {
        if (failure) {
            HideSystemStatus();
            co_await ShowNoticeAsync(*failure);
        } else if (result.Result == InstallResult::Outcome::XapPackage) {
            // The bar stays busy while the question and the folder picker are shown.
            UpdateSystemStatus();
            const Notice question = PackageInstaller::XapNotice();
            const ContentDialogResult answer = co_await DialogHost::Current().Show(
                question.Title, question.Text, question.PrimaryButton, question.SecondaryButton);
            // The page is checked again after the dialog. Only the primary answer saves the file.
            if (self && answer == ContentDialogResult::Primary)
                co_await SaveXapFileAsync(result.Address, result.FileName, result.Sha256);
        } else if (result.Result == InstallResult::Outcome::Launched && !result.Recorded) {
            // Handed over, but the installed list could not be saved: its updates will not be found.
            HideSystemStatus();
            co_await ShowNoticeAsync(
                Notice::FromResource(QStringLiteral("(⇀‸↼‶)"), QStringLiteral("ErrorText"), result.RecordFailure));
        }
    }
    if (!self)
        co_return;
    HideSystemStatus();
    // Handed over and recorded: said here, in place, and the installed version shown.
    if (!failure && result.Result == InstallResult::Outcome::Launched && result.Recorded) {
        Assign(_handedOverText, loader.GetString("HandedOverText"), &AppPage::handedOverTextChanged);
        co_await ShowInstalledAsync();
        if (!self)
            co_return;
    }
    // Reached after every outcome except a page that is gone, so _isDownloading stays set through
    // any XAP save.
    SetDownloading(false);
}

QCoro::Task<> AppPage::SaveXapFileAsync(QString address, QString fileName, QString sha256)
{
    QPointer<AppPage> self(this);
    std::optional<Notice> notice;
    try {
        const QString folder = co_await FolderPicker::PickSingleFolderAsync();
        // An empty folder means the picker was cancelled.
        if (folder.isEmpty())
            co_return; // cancelled: no dialog
        if (!self)
            co_return;
        // The save gets a fresh job, so the bar and cancelDownload follow the save instead of the
        // finished download.
        const SaveResult saved = co_await PackageInstaller::SaveXapFileAsync(address, fileName, folder, NewDownload(),
                                                                               sha256);
        notice = saved.SavedNotice;
    } catch (const DownloadCancelled&) {
        // the person stopped it: no dialog
    } catch (const PackageError& error) {
        notice = error.GetNotice();
    } catch (const Error& error) {
        notice = PackageError::Make(PackageError::Kind::SaveFailed, error.Message()).GetNotice();
    }
    // Shown only while the page exists and something came back to report.
    if (self && notice)
        co_await ShowNoticeAsync(*notice);
}

} // namespace Velmora
