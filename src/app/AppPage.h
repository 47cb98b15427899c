#pragma once

#include "Models/AppItem.h"
#include "Models/TrackedApp.h"
#include "Lists/TextListModel.h"
#include "Lists/VersionListModel.h"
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
class AppPage : public Velmora::Shell::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AppPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString appName READ appName NOTIFY appNameChanged)
    Q_PROPERTY(QString publisher READ publisher NOTIFY publisherChanged)
    Q_PROPERTY(QString appIcon READ appIcon NOTIFY appIconChanged)
    Q_PROPERTY(QString appBannerImage READ appBannerImage NOTIFY appBannerImageChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    // The description as the rich-text view draws it, its text for a reader, and how many lines it shows at most.
    Q_PROPERTY(QVariantList descriptionParagraphs READ descriptionParagraphs NOTIFY descriptionChanged)
    Q_PROPERTY(QString descriptionPlainText READ descriptionPlainText NOTIFY descriptionChanged)
    Q_PROPERTY(int descriptionMaxLines READ descriptionMaxLines NOTIFY descriptionMaxLinesChanged)
    Q_PROPERTY(bool descriptionCutTextVisible READ descriptionCutTextVisible NOTIFY descriptionCutTextVisibleChanged)
    // Whether the whole description shows; the view offers "Show more" only when lines are hidden, and "Show less"
    // while expanded.
    Q_PROPERTY(bool descriptionExpanded READ IsDescriptionExpanded NOTIFY descriptionExpandedChanged)
    // While the application's entry.json is on its way: the page shows the catalog's record meanwhile.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // When the entry.json's server could not be reached: that the full description cannot be loaded and why, and,
    // when the package is on that server too, that Download would fail (empty otherwise).
    Q_PROPERTY(QString entryUnreachableText READ entryUnreachableText NOTIFY entryUnreachableTextChanged)
    Q_PROPERTY(QString downloadUnreachableText READ downloadUnreachableText NOTIFY downloadUnreachableTextChanged)
    Q_PROPERTY(QString toggleDescriptionButtonText READ toggleDescriptionButtonText
                   NOTIFY toggleDescriptionButtonTextChanged)
    Q_PROPERTY(bool toggleDescriptionButtonVisible READ toggleDescriptionButtonVisible
                   NOTIFY toggleDescriptionButtonVisibleChanged)
    Q_PROPERTY(QString appVersionText READ appVersionText NOTIFY appVersionTextChanged)
    Q_PROPERTY(bool appVersionTextVisible READ appVersionTextVisible NOTIFY appVersionTextVisibleChanged)
    // The version chooser (two versions or more): its versions and the chosen one.
    Q_PROPERTY(Velmora::VersionListModel* versions READ versions CONSTANT)
    Q_PROPERTY(bool versionComboBoxVisible READ versionComboBoxVisible NOTIFY versionComboBoxVisibleChanged)
    Q_PROPERTY(int versionIndex READ versionIndex WRITE setVersionIndex NOTIFY versionIndexChanged)
    Q_PROPERTY(QString appTypeText READ appTypeText NOTIFY appTypeTextChanged)
    Q_PROPERTY(bool appTypeTextVisible READ appTypeTextVisible NOTIFY appTypeTextVisibleChanged)
    Q_PROPERTY(Velmora::CapabilityListModel* capabilities READ capabilities CONSTANT)
    Q_PROPERTY(bool capabilitiesVisible READ capabilitiesVisible NOTIFY capabilitiesVisibleChanged)
    Q_PROPERTY(Velmora::ScreenshotListModel* screenshots READ screenshots CONSTANT)
    Q_PROPERTY(bool screenshotsVisible READ screenshotsVisible NOTIFY screenshotsVisibleChanged)
    Q_PROPERTY(bool downloadButtonEnabled READ downloadButtonEnabled NOTIFY downloadButtonEnabledChanged)
    Q_PROPERTY(bool downloadProgressVisible READ downloadProgressVisible NOTIFY downloadProgressVisibleChanged)
    Q_PROPERTY(bool downloadProgressIndeterminate READ downloadProgressIndeterminate
                   NOTIFY downloadProgressIndeterminateChanged)
    Q_PROPERTY(double downloadProgressValue READ downloadProgressValue NOTIFY downloadProgressValueChanged)
    // "42% · 3.1 of 7.4 MiB" while a package arrives ("3.1 MiB received" without a declared length), else empty.
    Q_PROPERTY(QString downloadProgressText READ downloadProgressText NOTIFY downloadProgressTextChanged)
    // The screenshot viewer: the screenshot shown (-1: closed), its address and "2 of 5".
    Q_PROPERTY(int screenshotIndex READ screenshotIndex NOTIFY screenshotChanged)
    Q_PROPERTY(QString screenshotSource READ screenshotSource NOTIFY screenshotChanged)
    Q_PROPERTY(QString screenshotPositionText READ screenshotPositionText NOTIFY screenshotChanged)
    Q_PROPERTY(int screenshotCount READ screenshotCount NOTIFY screenshotChanged)
    // Why the application's entry.json was refused (a signed repository's document that did not verify), or empty.
    Q_PROPERTY(QString signatureRefusalText READ signatureRefusalText NOTIFY signatureRefusalTextChanged)
    // "Installed: 1.2" when the installed list has the application (empty otherwise), "Update to 1.3" when the catalog
    // offers a newer version than that (empty otherwise), and the confirmation of a hand-over made from this page.
    Q_PROPERTY(QString installedText READ installedText NOTIFY installedTextChanged)
    Q_PROPERTY(QString updateButtonText READ updateButtonText NOTIFY updateButtonTextChanged)
    Q_PROPERTY(QString handedOverText READ handedOverText NOTIFY handedOverTextChanged)
    // The running (or last) download: its Cancel button binds to it.
    Q_PROPERTY(Velmora::PackageDownload* download READ downloadJob NOTIFY downloadChanged)
public:
    // Descriptions longer than this are rendered only up to it (a note says so): the rendered tree takes many
    // times the text's size, and no real description comes near it.
    static constexpr qsizetype MaxRenderedDescription = 64 * 1024;
    static constexpr int CollapsedLines = 5;

    AppPage();

    static constexpr int Unlimited = 2147483647;

    const QString& appName() const noexcept { return _appName; }
    const QString& publisher() const noexcept { return _publisher; }
    const QString& appIcon() const noexcept { return _appIcon; }
    const QString& appBannerImage() const noexcept { return _appBannerImage; }
    const QString& summary() const noexcept { return _summary; }
    const QVariantList& descriptionParagraphs() const noexcept { return _descriptionParagraphs; }
    const QString& descriptionPlainText() const noexcept { return _descriptionPlainText; }
    int descriptionMaxLines() const noexcept { return _descriptionMaxLines; }
    bool descriptionCutTextVisible() const noexcept { return _descriptionCutTextVisible; }
    bool loading() const noexcept { return _loading; }
    const QString& entryUnreachableText() const noexcept { return _entryUnreachableText; }
    const QString& downloadUnreachableText() const noexcept { return _downloadUnreachableText; }
    const QString& downloadProgressText() const noexcept { return _downloadProgressText; }
    int screenshotIndex() const noexcept { return _screenshotIndex; }
    QString screenshotSource() const;
    QString screenshotPositionText() const;
    int screenshotCount() const { return _screenshots->rowCount(); }
    const QString& toggleDescriptionButtonText() const noexcept { return _toggleDescriptionButtonText; }
    bool toggleDescriptionButtonVisible() const noexcept { return _toggleDescriptionButtonVisible; }
    const QString& appVersionText() const noexcept { return _appVersionText; }
    bool appVersionTextVisible() const noexcept { return _appVersionTextVisible; }
    VersionListModel* versions() const noexcept { return _versions; }
    bool versionComboBoxVisible() const noexcept { return _versionComboBoxVisible; }
    int versionIndex() const noexcept { return _versionIndex; }
    void setVersionIndex(int index);
    const QString& appTypeText() const noexcept { return _appTypeText; }
    bool appTypeTextVisible() const noexcept { return _appTypeTextVisible; }
    CapabilityListModel* capabilities() const noexcept { return _capabilities; }
    bool capabilitiesVisible() const noexcept { return _capabilitiesVisible; }
    ScreenshotListModel* screenshots() const noexcept { return _screenshots; }
    bool screenshotsVisible() const noexcept { return _screenshotsVisible; }
    bool downloadButtonEnabled() const noexcept { return _downloadButtonEnabled; }
    bool downloadProgressVisible() const noexcept { return _downloadProgressVisible; }
    bool downloadProgressIndeterminate() const noexcept { return _downloadProgressIndeterminate; }
    double downloadProgressValue() const noexcept { return _downloadProgressValue; }
    const QString& signatureRefusalText() const noexcept { return _signatureRefusalText; }
    const QString& installedText() const noexcept { return _installedText; }
    const QString& updateButtonText() const noexcept { return _updateButtonText; }
    const QString& handedOverText() const noexcept { return _handedOverText; }

    void OnNavigatedTo(const Shell::NavigationEventArgs& e) override;
    QCoro::Task<> OnNavigatedToAsync();
    // Fetches the application's entry.json and merges it into the record; never fails.
    QCoro::Task<> LoadEntryJsonAsync(AppItemPtr app);
    void UpdateAppInfo();
    void UpdateVersionDisplay();
    void UpdateCertificateAndMinVersionDisplay();
    void UpdateAppTypeDisplay();
    void UpdateDescriptionText(const QString& text);
    static bool HasLongDescription(const QString& text);


    AppItemPtr CurrentApp() const { return _currentApp; }
    const std::optional<AppVersionInfo>& SelectedVersion() const noexcept { return _selectedVersion; }
    bool IsDescriptionExpanded() const noexcept { return _isDescriptionExpanded; }

    // The address an image text names: itself when it begins with "http" (in any letter case), else the file of
    // that name packaged with the application. Empty when it does not make an absolute address.
    static QString ImageAddress(const QString& text);

    // The download button: downloads the chosen version and hands it to the installer. Does nothing while a run of
    // it is in progress (the button is disabled meanwhile).
    Q_INVOKABLE void downloadApp() { Run(DownloadAsync()); }
    // The update button: installs the newer version the way the installed page's update does. Does nothing while a
    // download of this page runs.
    Q_INVOKABLE void updateApp() { Run(UpdateAsync()); }
    // The Cancel button beside the progress bar: stops the download, with no dialog.
    Q_INVOKABLE void cancelDownload();
    // Shows the whole description, or its first lines again.
    Q_INVOKABLE void toggleDescription();
    // A tap on a screenshot: the viewer shows it over the whole window; previous and next go through the others
    // (not past either end), close hides the viewer. An index of no screenshot shows nothing.
    Q_INVOKABLE void showScreenshot(int index);
    Q_INVOKABLE void previousScreenshot() { ShowScreenshotAt(_screenshotIndex - 1); }
    Q_INVOKABLE void nextScreenshot() { ShowScreenshotAt(_screenshotIndex + 1); }
    Q_INVOKABLE void closeScreenshot() { SetScreenshotIndex(-1); }

    // A capability identifier in words a person understands ("ID_CAP_NETWORKING": "Internet and network access"),
    // in the view's language; an identifier the table does not know is given as it is.
    static QString CapabilityWords(const QString& identifier);
    // A tap on a link of the description: opens its target in the desktop's browser (a link without one opens nothing).
    Q_INVOKABLE void openLink(const QString& target);

    PackageDownload* downloadJob() const { return _download.get(); }

Q_SIGNALS:
    void appNameChanged();
    void publisherChanged();
    void appIconChanged();
    void appBannerImageChanged();
    void summaryChanged();
    void descriptionChanged();
    void descriptionMaxLinesChanged();
    void descriptionCutTextVisibleChanged();
    void descriptionExpandedChanged();
    void loadingChanged();
    void entryUnreachableTextChanged();
    void downloadUnreachableTextChanged();
    void downloadProgressTextChanged();
    void screenshotChanged();
    void toggleDescriptionButtonTextChanged();
    void toggleDescriptionButtonVisibleChanged();
    void appVersionTextChanged();
    void appVersionTextVisibleChanged();
    void versionComboBoxVisibleChanged();
    void versionIndexChanged();
    void appTypeTextChanged();
    void appTypeTextVisibleChanged();
    void capabilitiesVisibleChanged();
    void screenshotsVisibleChanged();
    void downloadButtonEnabledChanged();
    void downloadProgressVisibleChanged();
    void downloadProgressIndeterminateChanged();
    void downloadProgressValueChanged();
    void signatureRefusalTextChanged();
    void installedTextChanged();
    void updateButtonTextChanged();
    void handedOverTextChanged();
    void downloadChanged();

private:
    void ShowDescription();
    void UpdateSystemStatus();
    void HideSystemStatus();
    void ShowProgress(const DownloadProgress& progress);
    QString ProgressText(const DownloadProgress& progress) const;
    // A new job for the progress row, which follows it from now on.
    DownloadJob NewDownload();
    QCoro::Task<> SaveXapFileAsync(QString address, QString fileName, QString sha256);
    static QCoro::Task<> ShowNoticeAsync(Notice notice);
    QCoro::Task<> DownloadAsync();
    QCoro::Task<> UpdateAsync();
    // Reads the installed list and shows what it says of the application.
    QCoro::Task<> ShowInstalledAsync();
    void SetDownloading(bool downloading);
    void ShowScreenshotAt(int index);
    void SetScreenshotIndex(int index);
    void SetDescriptionExpanded(bool expanded);
    // Says that the entry.json's server could not be reached, and whether Download needs that server too.
    void ShowUnreachable(const QString& reason);
    // Shows an image text's address in `field` (nothing for a text that makes no address).
    void ShowImage(QString& field, void (AppPage::*changed)(), const QString& text);
    void SetDownloadProgress(bool visible, bool indeterminate, double value);

    Shell::ViewResourceLoader loader;
    DataService* _dataService = nullptr;
    AppItemPtr _currentApp;
    std::optional<TrackedApp> _installed; // the installed list's record of the application
    std::optional<AppVersionInfo> _selectedVersion;
    bool _isDescriptionExpanded = false;
    QString _renderedDescription; // the text DescriptionText shows, so that the same text is not rendered again
    RichText::RichTextDocument _description; // its document, drawn again in the colours of another theme
    bool _isDownloading = false;
    DownloadJob _download;

    QString _installedText;
    QString _updateButtonText;
    QString _handedOverText;
    QString _appName;
    QString _publisher;
    QString _appIcon;
    QString _appBannerImage;
    QString _summary;
    QVariantList _descriptionParagraphs;
    QString _descriptionPlainText;
    int _descriptionMaxLines = Unlimited;
    bool _descriptionCutTextVisible = false;
    QString _toggleDescriptionButtonText;
    bool _toggleDescriptionButtonVisible = false;
    QString _appVersionText;
    bool _appVersionTextVisible = true;
    VersionListModel* const _versions;
    bool _versionComboBoxVisible = false;
    int _versionIndex = -1;
    QString _appTypeText;
    bool _appTypeTextVisible = false;
    CapabilityListModel* const _capabilities;
    bool _capabilitiesVisible = false;
    ScreenshotListModel* const _screenshots;
    bool _screenshotsVisible = false;
    bool _downloadButtonEnabled = true;
    bool _downloadProgressVisible = false;
    bool _downloadProgressIndeterminate = false;
    double _downloadProgressValue = 0;
    QString _signatureRefusalText;
    bool _loading = false;
    QString _entryUnreachableText;
    QString _downloadUnreachableText;
    QString _downloadProgressText;
    int _screenshotIndex = -1;
};

} // namespace Velmora
