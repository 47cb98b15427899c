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

#include <QDesktopServices>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

namespace Velmora {

using namespace Platform;

namespace {

// Where the files packaged with the application live: what an image text without "http" names.
const QString PackagedFilesRoot = QStringLiteral("qrc:/packaged/");

} // namespace

AppPage::AppPage()
    : Page(PageTypes::AppPage),
      AppNameText(new TextElement(QStringLiteral("AppNameText"), this)),
      PublisherText(new TextElement(QStringLiteral("PublisherText"), this)),
      AppIcon(new ImageElement(QStringLiteral("AppIcon"), this)),
      AppBannerImage(new ImageElement(QStringLiteral("AppBannerImage"), this)),
      SummaryText(new TextElement(QStringLiteral("SummaryText"), this)),
      DescriptionText(new RichTextElement(QStringLiteral("DescriptionText"), this)),
      DescriptionCutText(new TextElement(QStringLiteral("DescriptionCutText"), this)),
      ToggleDescriptionButton(new TextElement(QStringLiteral("ToggleDescriptionButton"), this)),
      AppVersionText(new TextElement(QStringLiteral("AppVersionText"), this)),
      VersionComboBox(new ListElement(QStringLiteral("VersionComboBox"), this)),
      AppTypeText(new TextElement(QStringLiteral("AppTypeText"), this)),
      CapabilitiesText(new TextElement(QStringLiteral("CapabilitiesText"), this)),
      CapabilitiesList(new ListElement(QStringLiteral("CapabilitiesList"), this)),
      ScreenshotsScrollViewer(new Element(QStringLiteral("ScreenshotsScrollViewer"), this)),
      ScreenshotsListView(new ListElement(QStringLiteral("ScreenshotsListView"), this)),
      DownloadButton(new TextElement(QStringLiteral("DownloadButton"), this)),
      DownloadProgressBar(new ProgressBarElement(QStringLiteral("DownloadProgressBar"), this)),
      SignatureRefusalText(new TextElement(QStringLiteral("SignatureRefusalText"), this))
{
    // What the markup shows before the application's data arrives.
    ToggleDescriptionButton->SetIsVisible(false);
    DescriptionCutText->SetIsVisible(false);
    DescriptionCutText->SetText(loader.GetString("DescriptionCutNote"));
    VersionComboBox->SetIsVisible(false);
    AppTypeText->SetIsVisible(false);
    CapabilitiesText->SetText(loader.GetString("CapabilitiesHeader"));
    CapabilitiesText->SetIsVisible(false);
    CapabilitiesList->SetIsVisible(false);
    ScreenshotsScrollViewer->SetIsVisible(false);
    DownloadButton->SetText(loader.GetString("DownloadButton"));
    HideSystemStatus();
    connect(VersionComboBox, &ListElement::SelectionChanged, this, &AppPage::VersionComboBox_SelectionChanged);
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
    co_await LoadEntryJsonAsync(_currentApp);
    if (!self)
        co_return;
    UpdateAppInfo();
}

QCoro::Task<> AppPage::LoadEntryJsonAsync(AppItemPtr app)
{
    // The merge is the catalog's own (shared with the command line); it never fails, and the arrival shows the
    // record afterwards whether it was completed or not.
    QPointer<AppPage> self(this);
    const QString refusal = co_await EntryDetails::LoadEntryJsonAsync(std::move(app));
    if (self)
        SignatureRefusalText->SetText(refusal);
}

QString AppPage::ImageAddress(const QString& text)
{
    QString address = text.trimmed();
    if (!address.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        address = PackagedFilesRoot + address;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return QString();
    return address;
}

void AppPage::ShowImage(ImageElement* image, const QString& text)
{
    if (text.isEmpty())
        return;
    const QString address = ImageAddress(text);
    if (!address.isEmpty())
        image->SetSource(address);
}

void AppPage::UpdateAppInfo()
{
    if (!_currentApp)
        return;
    const AppItem& app = *_currentApp;
    _isDescriptionExpanded = false;
    AppNameText->SetText(ShownText::Name(app.Name));
    // A summary made of a huge description is shown only as far as the description is rendered, and a summary
    // only to a readable length.
    SummaryText->SetText(
        ShownText::Summary((app.Summary.isEmpty() ? app.Description : app.Summary).left(MaxRenderedDescription)));
    if (!app.Description.isEmpty())
        UpdateDescriptionText(app.Description);
    ShowImage(AppIcon, app.Icon);
    ShowImage(AppBannerImage, app.Banner);
    PublisherText->SetText(app.Publisher.isNull() ? QStringLiteral("") : ShownText::Name(app.Publisher));
    UpdateVersionDisplay();
    UpdateCertificateAndMinVersionDisplay();
    UpdateAppTypeDisplay();
    if (app.Screenshots.isEmpty()) {
        ScreenshotsScrollViewer->SetIsVisible(false);
    } else {
        ScreenshotsScrollViewer->SetIsVisible(true);
        ScreenshotsListView->SetItems(app.Screenshots);
    }
}

void AppPage::UpdateVersionDisplay()
{
    if (!_currentApp)
        return;
    const AppItem& app = *_currentApp;
    if (app.Versions.size() < 2) {
        AppVersionText->SetIsVisible(true);
        VersionComboBox->SetIsVisible(false);
        const QString version = app.Version.isEmpty() ? loader.GetString("UnknownText") : ShownText::Name(app.Version);
        AppVersionText->SetText(Text::FormatComposite(loader.GetString("VersionLabelFormat"), {version}));
        _selectedVersion.reset();
        return;
    }
    AppVersionText->SetIsVisible(false);
    VersionComboBox->SetIsVisible(true);
    VersionComboBox->SetItems(DataService::SortVersionsNewestFirst(app.Versions));
    VersionComboBox->SetSelectedIndex(0);
    _selectedVersion = VersionComboBox->SelectedItem().value<AppVersionInfo>();
}

void AppPage::VersionComboBox_SelectionChanged()
{
    const QVariant selected = VersionComboBox->SelectedItem();
    if (selected.metaType() == QMetaType::fromType<AppVersionInfo>())
        _selectedVersion = selected.value<AppVersionInfo>();
}

void AppPage::UpdateCertificateAndMinVersionDisplay()
{
    if (!_currentApp || _currentApp->Capabilities.isEmpty()) {
        CapabilitiesText->SetIsVisible(false);
        CapabilitiesList->SetIsVisible(false);
        return;
    }
    CapabilitiesText->SetIsVisible(true);
    CapabilitiesList->SetIsVisible(true);
    CapabilitiesList->SetItems(_currentApp->Capabilities);
}

void AppPage::UpdateAppTypeDisplay()
{
    if (!_currentApp || _currentApp->AppType.isEmpty()) {
        AppTypeText->SetIsVisible(false);
        return;
    }
    AppTypeText->SetIsVisible(true);
    // The fixed label, in the English interface in English.
    const QString label = loader.GetString("AppTypeLabel");
    AppTypeText->SetText((label.isEmpty() ? QStringLiteral("Тип приложения: ") : label)
                         + ShownText::Name(_currentApp->AppType));
}

void AppPage::UpdateDescriptionText(const QString& text)
{
    if (text.isEmpty())
        return;
    DescriptionText->SetMaxLines(_isDescriptionExpanded ? RichTextElement::Unlimited : CollapsedLines);
    if (text != _renderedDescription) {
        // A description past the bound is rendered up to the last line break before it, and the note says so.
        QString shown = text;
        const bool cut = text.size() > MaxRenderedDescription;
        if (cut) {
            const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), MaxRenderedDescription);
            shown = text.left(lineEnd > MaxRenderedDescription / 2 ? lineEnd : MaxRenderedDescription);
        }
        _description = RichText::RichTextDocument();
        MarkdownRenderer::Render(_description, shown);
        ShowDescription();
        DescriptionCutText->SetIsVisible(cut);
        _renderedDescription = text;
    }
    if (HasLongDescription(text)) {
        ToggleDescriptionButton->SetIsVisible(true);
        ToggleDescriptionButton->SetText(loader.GetString(_isDescriptionExpanded ? "CollapseText" : "ExpandText"));
    } else {
        ToggleDescriptionButton->SetIsVisible(false);
    }
}

void AppPage::ShowDescription()
{
    QVariantList paragraphs = RichTextView::Paragraphs(_description, Theme::Instance().Current());
    QString plain = RichTextView::PlainText(paragraphs);
    DescriptionText->SetParagraphs(std::move(paragraphs), std::move(plain));
}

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

void AppPage::ToggleDescriptionButton_Click()
{
    _isDescriptionExpanded = !_isDescriptionExpanded;
    ToggleDescriptionButton->SetText(loader.GetString(_isDescriptionExpanded ? "CollapseText" : "ExpandText"));
    DescriptionText->SetMaxLines(_isDescriptionExpanded ? RichTextElement::Unlimited : CollapsedLines);
}

QCoro::Task<> AppPage::Screenshot_Tapped(QString source)
{
    const QUrl url(source, QUrl::StrictMode);
    if (source.isEmpty() || !url.isValid() || url.isRelative())
        co_return;
    ContentDialog dialog{QStringLiteral(""), QString(), loader.GetString("CloseButton"), QString(), url.toString()};
    co_await DialogHost::Current().ShowAsync(std::move(dialog));
}

void AppPage::openLink(const QString& target)
{
    // Only the targets the description gave its links (web and mail addresses) are opened.
    const QUrl url = MarkdownRenderer::NavigationTarget(target);
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

// ---- Download

void AppPage::UpdateSystemStatus()
{
    DownloadProgressBar->SetIsIndeterminate(true);
    DownloadProgressBar->SetValue(0);
    DownloadProgressBar->SetIsVisible(true);
}

void AppPage::HideSystemStatus()
{
    DownloadProgressBar->SetIsVisible(false);
    DownloadProgressBar->SetIsIndeterminate(false);
    DownloadProgressBar->SetValue(0);
}

void AppPage::ShowProgress(const DownloadProgress& progress)
{
    switch (progress.CurrentState) {
    case DownloadProgress::State::Idle:
        HideSystemStatus();
        break;
    case DownloadProgress::State::Busy:
        UpdateSystemStatus();
        break;
    case DownloadProgress::State::Copying:
        DownloadProgressBar->SetIsVisible(true);
        DownloadProgressBar->SetIsIndeterminate(!progress.Total.has_value());
        DownloadProgressBar->SetValue(progress.Percent());
        break;
    }
}

QCoro::Task<> AppPage::ShowNoticeAsync(Notice notice)
{
    co_await DialogHost::Current().Show(notice.Title, notice.Text, notice.PrimaryButton, notice.SecondaryButton);
}

DownloadJob AppPage::NewDownload()
{
    DownloadJob job = std::make_shared<PackageDownload>();
    QQmlEngine::setObjectOwnership(job.get(), QQmlEngine::CppOwnership);
    PackageDownload* raw = job.get();
    connect(raw, &PackageDownload::BarChanged, this, [this, raw] { ShowProgress(raw->BarState()); });
    _download = job;
    Q_EMIT DownloadChanged();
    return job;
}

void AppPage::CancelDownload_Click()
{
    if (_download)
        _download->cancel();
}

QCoro::Task<> AppPage::Download_Click()
{
    if (_isDownloading)
        co_return;
    QPointer<AppPage> self(this);
    const AppItemPtr app = _currentApp;
    const std::optional<AppVersionInfo> selected = _selectedVersion;
    std::optional<Notice> refusal;
    try {
        PackageInstaller::DownloadAddress(app.get(), selected);
    } catch (const PackageError& error) {
        refusal = error.GetNotice();
    }
    if (refusal) {
        co_await ShowNoticeAsync(*refusal);
        co_return;
    }

    // One run at a time: two runs would drive one progress bar and write one file.
    _isDownloading = true;
    DownloadButton->SetIsEnabled(false);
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
    _isDownloading = false;
    DownloadButton->SetIsEnabled(true);
}

QCoro::Task<> AppPage::SaveXapFileAsync(QString address, QString fileName, QString sha256)
{
    QPointer<AppPage> self(this);
    std::optional<Notice> notice;
    try {
        const QString folder = co_await FolderPicker::PickSingleFolderAsync();
        if (folder.isEmpty())
            co_return; // cancelled: no dialog
        if (!self)
            co_return;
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
    if (self && notice)
        co_await ShowNoticeAsync(*notice);
}

} // namespace Velmora
