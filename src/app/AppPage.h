#pragma once

#include "Models/AppItem.h"
#include "Shell/Elements.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"
#include "Services/Markdown/RichText.h"
#include "Services/Packages/PackageInstaller.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// The details page: one application of the catalog in full (the record handed over in CurrentApp, completed from
// its entry.json), with the download button behind which the package pipeline runs.
class AppPage : public Velmora::Platform::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AppPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Platform::TextElement* appNameText READ appNameText CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* publisherText READ publisherText CONSTANT)
    Q_PROPERTY(Velmora::Platform::ImageElement* appIcon READ appIcon CONSTANT)
    Q_PROPERTY(Velmora::Platform::ImageElement* appBannerImage READ appBannerImage CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* summaryText READ summaryText CONSTANT)
    Q_PROPERTY(Velmora::Platform::RichTextElement* descriptionText READ descriptionText CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* descriptionCutText READ descriptionCutText CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* toggleDescriptionButton READ toggleDescriptionButton CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* appVersionText READ appVersionText CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* versionComboBox READ versionComboBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* appTypeText READ appTypeText CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* capabilitiesText READ capabilitiesText CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* capabilitiesList READ capabilitiesList CONSTANT)
    Q_PROPERTY(Velmora::Platform::Element* screenshotsScrollViewer READ screenshotsScrollViewer CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* screenshotsListView READ screenshotsListView CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* downloadButton READ downloadButton CONSTANT)
    Q_PROPERTY(Velmora::Platform::ProgressBarElement* downloadProgressBar READ downloadProgressBar CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* signatureRefusalText READ signatureRefusalText CONSTANT)
    // The running (or last) download: its Cancel button binds to it.
    Q_PROPERTY(Velmora::PackageDownload* download READ download NOTIFY DownloadChanged)
public:
    // Descriptions longer than this are rendered only up to it (a note says so): the rendered tree takes many
    // times the text's size, and no real description comes near it.
    static constexpr qsizetype MaxRenderedDescription = 64 * 1024;
    static constexpr int CollapsedLines = 5;

    AppPage();

    // Named elements
    Platform::TextElement* const AppNameText;
    Platform::TextElement* const PublisherText;
    Platform::ImageElement* const AppIcon;
    Platform::ImageElement* const AppBannerImage;
    Platform::TextElement* const SummaryText;
    Platform::RichTextElement* const DescriptionText;
    Platform::TextElement* const DescriptionCutText;
    Platform::TextElement* const ToggleDescriptionButton;
    Platform::TextElement* const AppVersionText;
    Platform::ListElement* const VersionComboBox;
    Platform::TextElement* const AppTypeText;
    Platform::TextElement* const CapabilitiesText;
    Platform::ListElement* const CapabilitiesList;
    Platform::Element* const ScreenshotsScrollViewer;
    Platform::ListElement* const ScreenshotsListView;
    Platform::TextElement* const DownloadButton;
    Platform::ProgressBarElement* const DownloadProgressBar;
    // Why the application's entry.json was refused (a signed repository's document that did not verify), or empty.
    Platform::TextElement* const SignatureRefusalText;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    QCoro::Task<> OnNavigatedToAsync();
    // Fetches the application's entry.json and merges it into the record; never fails.
    QCoro::Task<> LoadEntryJsonAsync(AppItemPtr app);
    void UpdateAppInfo();
    void UpdateVersionDisplay();
    void UpdateCertificateAndMinVersionDisplay();
    void UpdateAppTypeDisplay();
    void UpdateDescriptionText(const QString& text);
    static bool HasLongDescription(const QString& text);

    void ToggleDescriptionButton_Click();
    void VersionComboBox_SelectionChanged();
    // A tap on a screenshot showing the picture at `source`.
    QCoro::Task<> Screenshot_Tapped(QString source);

    // The download button. Does nothing while a run of it is in progress (the button is disabled meanwhile).
    QCoro::Task<> Download_Click();
    // The Cancel button beside the progress bar: stops the download, with no dialog.
    void CancelDownload_Click();
    PackageDownload* Download() const noexcept { return _download.get(); }

    AppItemPtr CurrentApp() const { return _currentApp; }
    const std::optional<AppVersionInfo>& SelectedVersion() const noexcept { return _selectedVersion; }
    bool IsDescriptionExpanded() const noexcept { return _isDescriptionExpanded; }

    // The address an image text names: itself when it begins with "http" (in any letter case), else the file of
    // that name packaged with the application. Empty when it does not make an absolute address.
    static QString ImageAddress(const QString& text);

    // The view's entry points
    Q_INVOKABLE void downloadButtonClick() { Run(Download_Click()); }
    Q_INVOKABLE void cancelDownloadClick() { CancelDownload_Click(); }
    Q_INVOKABLE void toggleDescriptionButtonClick() { ToggleDescriptionButton_Click(); }
    Q_INVOKABLE void screenshotTapped(const QString& source) { Run(Screenshot_Tapped(source)); }
    // A tap on a link of the description: opens its target in the desktop's browser (a link without one opens nothing).
    Q_INVOKABLE void openLink(const QString& target);

    Platform::TextElement* appNameText() const { return AppNameText; }
    Platform::TextElement* publisherText() const { return PublisherText; }
    Platform::ImageElement* appIcon() const { return AppIcon; }
    Platform::ImageElement* appBannerImage() const { return AppBannerImage; }
    Platform::TextElement* summaryText() const { return SummaryText; }
    Platform::TextElement* signatureRefusalText() const { return SignatureRefusalText; }
    Platform::RichTextElement* descriptionText() const { return DescriptionText; }
    Platform::TextElement* descriptionCutText() const { return DescriptionCutText; }
    Platform::TextElement* toggleDescriptionButton() const { return ToggleDescriptionButton; }
    Platform::TextElement* appVersionText() const { return AppVersionText; }
    Platform::ListElement* versionComboBox() const { return VersionComboBox; }
    Platform::TextElement* appTypeText() const { return AppTypeText; }
    Platform::TextElement* capabilitiesText() const { return CapabilitiesText; }
    Platform::ListElement* capabilitiesList() const { return CapabilitiesList; }
    Platform::Element* screenshotsScrollViewer() const { return ScreenshotsScrollViewer; }
    Platform::ListElement* screenshotsListView() const { return ScreenshotsListView; }
    Platform::TextElement* downloadButton() const { return DownloadButton; }
    Platform::ProgressBarElement* downloadProgressBar() const { return DownloadProgressBar; }
    PackageDownload* download() const { return _download.get(); }

Q_SIGNALS:
    void DownloadChanged();

private:
    void ShowDescription();
    void UpdateSystemStatus();
    void HideSystemStatus();
    void ShowProgress(const DownloadProgress& progress);
    // A new job for the progress row, which follows it from now on.
    DownloadJob NewDownload();
    QCoro::Task<> SaveXapFileAsync(QString address, QString fileName, QString sha256);
    static QCoro::Task<> ShowNoticeAsync(Notice notice);
    static void ShowImage(Platform::ImageElement* image, const QString& text);

    Platform::ViewResourceLoader loader;
    DataService* _dataService = nullptr;
    AppItemPtr _currentApp;
    std::optional<AppVersionInfo> _selectedVersion;
    bool _isDescriptionExpanded = false;
    QString _renderedDescription; // the text DescriptionText shows, so that the same text is not rendered again
    RichText::RichTextDocument _description; // its document, drawn again in the colours of another theme
    bool _isDownloading = false;
    DownloadJob _download;
};

} // namespace Velmora
