<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="Category_games">
        <source>Games</source>
        <translation>Games</translation>
    </message>
    <message id="Category_store">
        <source>Store</source>
        <translation>Store</translation>
    </message>
    <message id="Category_entertaintment">
        <source>Entertainment</source>
        <translation>Entertainment</translation>
    </message>
    <message id="Category_music_video">
        <source>Music + video</source>
        <translation>Music + video</translation>
    </message>
    <message id="Category_tools">
        <source>Tools</source>
        <translation>Tools</translation>
    </message>
    <message id="Category_livestyle">
        <source>Lifestyle</source>
        <translation>Lifestyle</translation>
    </message>
    <message id="Category_news_weather">
        <source>News + weather</source>
        <translation>News + weather</translation>
    </message>
    <message id="Category_health_fitness">
        <source>Health + fitness</source>
        <translation>Health + fitness</translation>
    </message>
    <message id="Category_photo">
        <source>Photo</source>
        <translation>Photo</translation>
    </message>
    <message id="Category_social">
        <source>Social</source>
        <translation>Social</translation>
    </message>
    <message id="Category_sports">
        <source>Sports</source>
        <translation>Sports</translation>
    </message>
    <message id="Category_business">
        <source>Business</source>
        <translation>Business</translation>
    </message>
    <message id="Category_education">
        <source>Education</source>
        <translation>Education</translation>
    </message>
    <message id="Category_other">
        <source>Other</source>
        <translation>Other</translation>
    </message>
    <message id="ToastUpdateTitle">
        <source>Update available</source>
        <translation>Update available</translation>
    </message>
    <message id="ToastUpdateMessageFormat">
        <source>{0} can be updated to version {1}</source>
        <translation>{0} can be updated to version {1}</translation>
    </message>
    <message id="OkButton">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="DownloadUrlNotAvailable">
        <source>This application has no download address.</source>
        <translation>This application has no download address.</translation>
    </message>
    <message id="XapNotSupportedMessage">
        <source>This package (.xap) cannot be installed directly. Save it to a folder instead?</source>
        <translation>This package (.xap) cannot be installed directly. Save it to a folder instead?</translation>
    </message>
    <message id="SaveFileButton">
        <source>Save file</source>
        <translation>Save file</translation>
    </message>
    <message id="LaunchInstallErrorMessage">
        <source>The installer could not be started for this package.</source>
        <translation>The installer could not be started for this package.</translation>
    </message>
    <message id="DownloadErrorMessage">
        <source>The package could not be downloaded:</source>
        <translation>The package could not be downloaded:</translation>
    </message>
    <message id="FileSavedDir">
        <source>The file was saved to</source>
        <translation>The file was saved to</translation>
    </message>
    <message id="FileSavedDirError">
        <source>The file could not be saved:</source>
        <translation>The file could not be saved:</translation>
    </message>
    <message id="PkgPathError">
        <source>The repository offers no package for this version.</source>
        <translation>The repository offers no package for this version.</translation>
    </message>
    <message id="StartPackageError">
        <source>The update package could not be opened.</source>
        <translation>The update package could not be opened.</translation>
    </message>
    <message id="DownloadUpdError">
        <source>The update could not be installed.</source>
        <translation>The update could not be installed.</translation>
    </message>
    <message id="AllAppsUpd">
        <source>All applications are up to date.</source>
        <translation>All applications are up to date.</translation>
    </message>
    <message id="RepoUrlInputMessage">
        <source>Enter the address of a repository.</source>
        <translation>Enter the address of a repository.</translation>
    </message>
    <message id="RepoUrlError">
        <source>A repository address starts with http:// or https://.</source>
        <translation>A repository address starts with http:// or https://.</translation>
    </message>
    <message id="ErrorText">
        <source>Error:</source>
        <translation>Error:</translation>
    </message>
    <message id="SysRepoMessage">
        <source>The system repository cannot be removed.</source>
        <translation>The system repository cannot be removed.</translation>
    </message>
    <message id="DelRepoError">
        <source>The repository could not be removed:</source>
        <translation>The repository could not be removed:</translation>
    </message>
    <message id="LoadInfoErrorText">
        <source>Could not load</source>
        <translation>Could not load</translation>
    </message>
    <message id="CliYes">
        <source>yes</source>
        <translation>yes</translation>
    </message>
    <message id="CliNo">
        <source>no</source>
        <translation>no</translation>
    </message>
    <message id="CliNoApps">
        <source>No applications found.</source>
        <translation>No applications found.</translation>
    </message>
    <message id="CliNoInstalledApps">
        <source>No applications have been installed through Velmora.</source>
        <translation>No applications have been installed through Velmora.</translation>
    </message>
    <message id="CliAppNotFound">
        <source>No application with the identifier {0} was found.</source>
        <translation>No application with the identifier {0} was found.</translation>
    </message>
    <message id="CliRepoNotRegistered">
        <source>The repository {0} is not registered.</source>
        <translation>The repository {0} is not registered.</translation>
    </message>
    <message id="CliNotInstalled">
        <source>{0} is not among the installed applications.</source>
        <translation>{0} is not among the installed applications.</translation>
    </message>
    <message id="CliNoUpdate">
        <source>No update is available for {0}.</source>
        <translation>No update is available for {0}.</translation>
    </message>
    <message id="CliRemoved">
        <source>Records removed: {0}</source>
        <translation>Records removed: {0}</translation>
    </message>
    <message id="CliField_Id">
        <source>Id</source>
        <translation>Id</translation>
    </message>
    <message id="CliField_Name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="CliField_Summary">
        <source>Summary</source>
        <translation>Summary</translation>
    </message>
    <message id="CliField_Description">
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message id="CliField_Icon">
        <source>Icon</source>
        <translation>Icon</translation>
    </message>
    <message id="CliField_Banner">
        <source>Banner</source>
        <translation>Banner</translation>
    </message>
    <message id="CliField_Publisher">
        <source>Publisher</source>
        <translation>Publisher</translation>
    </message>
    <message id="CliField_DownloadUrl">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="CliField_CertificateUrl">
        <source>Certificate</source>
        <translation>Certificate</translation>
    </message>
    <message id="CliField_Size">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="CliField_Version">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="CliField_MinVersion">
        <source>Minimum version</source>
        <translation>Minimum version</translation>
    </message>
    <message id="CliField_Category">
        <source>Category</source>
        <translation>Category</translation>
    </message>
    <message id="CliField_BaseUrl">
        <source>Repository</source>
        <translation>Repository</translation>
    </message>
    <message id="CliField_AppUrl">
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message id="CliField_EntryJsonUrl">
        <source>Entry</source>
        <translation>Entry</translation>
    </message>
    <message id="CliField_OS">
        <source>OS</source>
        <translation>OS</translation>
    </message>
    <message id="CliField_AppType">
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message id="CliField_Capabilities">
        <source>Capabilities</source>
        <translation>Capabilities</translation>
    </message>
    <message id="CliField_Versions">
        <source>Versions</source>
        <translation>Versions</translation>
    </message>
    <message id="CliField_Screenshots">
        <source>Screenshots</source>
        <translation>Screenshots</translation>
    </message>
    <message id="CliField_Url">
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message id="CliField_Creator">
        <source>Creator</source>
        <translation>Creator</translation>
    </message>
    <message id="CliField_KeyId">
        <source>Signing key</source>
        <translation>Signing key</translation>
    </message>
    <message id="CliField_LastUpdated">
        <source>Last updated</source>
        <translation>Last updated</translation>
    </message>
    <message id="CliField_Key">
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message id="CliField_InstalledVersion">
        <source>Installed</source>
        <translation>Installed</translation>
    </message>
    <message id="CliField_InstallDate">
        <source>Installed on</source>
        <translation>Installed on</translation>
    </message>
    <message id="CliField_RepositoryUrl">
        <source>Repository</source>
        <translation>Repository</translation>
    </message>
    <message id="CliField_VersionProgress">
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message id="CliField_File">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="CliField_Launched">
        <source>Launched</source>
        <translation>Launched</translation>
    </message>
    <message id="CliField_Recorded">
        <source>Recorded</source>
        <translation>Recorded</translation>
    </message>
    <message id="CliField_Setting">
        <source>Setting</source>
        <translation>Setting</translation>
    </message>
    <message id="CliField_Value">
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message id="MenuHome">
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message id="MenuSearch">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="MenuDownloads">
        <source>Installed</source>
        <translation>Installed</translation>
    </message>
    <message id="MenuSettings">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="HamburgerButtonName">
        <source>Open or close the menu</source>
        <translation>Open or close the menu</translation>
    </message>
    <message id="BackButtonName">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="RepoStatusFormat">
        <source>Repositories connected: {0}</source>
        <translation>Repositories connected: {0}</translation>
    </message>
    <message id="RepoConnectionError">
        <source>Could not load the repositories. Check the connection and try again.</source>
        <translation>Could not load the repositories. Check the connection and try again.</translation>
    </message>
    <message id="RepoMoreProblemsFormat">
        <source>…and {0} more, named under Repositories below</source>
        <translation>…and {0} more, named under Repositories below</translation>
    </message>
    <message id="RepoUnreachableFormat">
        <source>{0} could not be reached</source>
        <translation>{0} could not be reached</translation>
    </message>
    <message id="RepoSavedCopyFormat">
        <source>{0} is offline: shown as saved {1}</source>
        <translation>{0} is offline: shown as saved {1}</translation>
    </message>
    <message id="StatusUpdating">
        <source>Updating…</source>
        <translation>Updating…</translation>
    </message>
    <message id="StatusUpdatedFormat">
        <source>Updated {0}</source>
        <translation>Updated {0}</translation>
    </message>
    <message id="RepoOfflineSavedAtFormat">
        <source>{0} is offline: shown as saved at {1}</source>
        <translation>{0} is offline: shown as saved at {1}</translation>
    </message>
    <message id="AgeJustNow">
        <source>just now</source>
        <translation>just now</translation>
    </message>
    <message id="AgeMinutesFormat">
        <source>{0} min ago</source>
        <translation>{0} min ago</translation>
    </message>
    <message id="AgeHoursFormat">
        <source>{0} h ago</source>
        <translation>{0} h ago</translation>
    </message>
    <message id="AgeDaysFormat">
        <source>{0} d ago</source>
        <translation>{0} d ago</translation>
    </message>
    <message id="RepoTooLargeFormat">
        <source>{0} is not shown: its index is {1}, more than the {2} Velmora reads</source>
        <translation>{0} is not shown: its index is {1}, more than the {2} Velmora reads</translation>
    </message>
    <message id="RepoTooLargeUndeclaredFormat">
        <source>{0} is not shown: its index is more than the {1} Velmora reads</source>
        <translation>{0} is not shown: its index is more than the {1} Velmora reads</translation>
    </message>
    <message id="FeaturedHeader">
        <source>Featured</source>
        <translation>Featured</translation>
    </message>
    <message id="CategoryFilterPlaceholder">
        <source>Filter by name</source>
        <translation>Filter by name</translation>
    </message>
    <message id="SearchPlaceholder">
        <source>Search applications</source>
        <translation>Search applications</translation>
    </message>
    <message id="SearchOrderLabel">
        <source>Order of results</source>
        <translation>Order of results</translation>
    </message>
    <message id="SearchOrderBestMatch">
        <source>Best match</source>
        <translation>Best match</translation>
    </message>
    <message id="SearchOrderRepository">
        <source>Repository order</source>
        <translation>Repository order</translation>
    </message>
    <message id="SearchShownFor">
        <source>Showing results for {0}</source>
        <translation>Showing results for {0}</translation>
    </message>
    <message id="NoResultsText">
        <source>Nothing found.</source>
        <translation>Nothing found.</translation>
    </message>
    <message id="RepoUrlLabel">
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message id="RepoCreatorLabel">
        <source>Creator</source>
        <translation>Creator</translation>
    </message>
    <message id="RepoKeyIdLabel">
        <source>Signing key</source>
        <translation>Signing key</translation>
    </message>
    <message id="RepoLastUpdatedLabel">
        <source>Last updated</source>
        <translation>Last updated</translation>
    </message>
    <message id="DeleteRepoButton">
        <source>Remove repository</source>
        <translation>Remove repository</translation>
    </message>
    <message id="RemoveButton">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="RemoveRepoConfirmMessage">
        <source>Remove {0}? Its applications will no longer be listed.</source>
        <translation>Remove {0}? Its applications will no longer be listed.</translation>
    </message>
    <message id="RepositoriesHeader">
        <source>Repositories</source>
        <translation>Repositories</translation>
    </message>
    <message id="RepoUrlPlaceholder">
        <source>https://example.org/repo</source>
        <translation>https://example.org/repo</translation>
    </message>
    <message id="RepoUrlFieldName">
        <source>Repository address</source>
        <translation>Repository address</translation>
    </message>
    <message id="AddRepositoryButton">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="AppTypesHeader">
        <source>Package types</source>
        <translation>Package types</translation>
    </message>
    <message id="AppTypeSilverlight">
        <source>Silverlight (.xap)</source>
        <translation>Silverlight (.xap)</translation>
    </message>
    <message id="AppTypeWinRT">
        <source>WinRT (.appx)</source>
        <translation>WinRT (.appx)</translation>
    </message>
    <message id="AppTypeUWP">
        <source>UWP (.appx, .appxbundle)</source>
        <translation>UWP (.appx, .appxbundle)</translation>
    </message>
    <message id="LanguageHeader">
        <source>Interface language</source>
        <translation>Interface language</translation>
    </message>
    <message id="LanguageRussian">
        <source>Русский</source>
        <translation>Русский</translation>
    </message>
    <message id="LanguageEnglish">
        <source>English</source>
        <translation>English</translation>
    </message>
    <message id="AppTypeLabel">
        <source>App type: </source>
        <translation>App type: </translation>
    </message>
    <message id="InstalledVersionLabel">
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message id="RepoAlreadyAddedMessage">
        <source>The repository is already added</source>
        <translation>The repository is already added</translation>
    </message>
    <message id="RepoAddFailedPrefix">
        <source>Could not add the repository: </source>
        <translation>Could not add the repository: </translation>
    </message>
    <message id="RepoRequiredFieldsMissing">
        <source>The JSON lacks required fields: repo_name, creator, last_updated</source>
        <translation>The JSON lacks required fields: repo_name, creator, last_updated</translation>
    </message>
    <message id="RepoRequiredFieldsEmpty">
        <source>Required fields cannot be empty</source>
        <translation>Required fields cannot be empty</translation>
    </message>
    <message id="ThemeHeader">
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message id="ThemeSystem">
        <source>As the system</source>
        <translation>As the system</translation>
    </message>
    <message id="ThemeLight">
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message id="ThemeDark">
        <source>Dark</source>
        <translation>Dark</translation>
    </message>
    <message id="UpdatesNotCheckedText">
        <source>Not checked yet: press “Check for updates” to see them here.</source>
        <translation>Not checked yet: press “Check for updates” to see them here.</translation>
    </message>
    <message id="CategoryNoMatchText">
        <source>No application here matches.</source>
        <translation>No application here matches.</translation>
    </message>
    <message id="LoadingCatalogText">
        <source>Loading the catalog…</source>
        <translation>Loading the catalog…</translation>
    </message>
    <message id="FolderPickerTitle">
        <source>Choose a folder for the package</source>
        <translation>Choose a folder for the package</translation>
    </message>
    <message id="FolderUpButton">
        <source>Up one folder</source>
        <translation>Up one folder</translation>
    </message>
    <message id="FolderChooseButton">
        <source>Choose this folder</source>
        <translation>Choose this folder</translation>
    </message>
    <message id="AppRestartMessage">
        <source>The new language applies after a restart. Restart now?</source>
        <translation>The new language applies after a restart. Restart now?</translation>
    </message>
    <message id="RestartButton">
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message id="LaterButton">
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message id="AppRestartFailed">
        <source>The application could not be restarted. The language changes at the next start.</source>
        <translation>The application could not be restarted. The language changes at the next start.</translation>
    </message>
    <message id="AppRestartError">
        <source>Restart failed:</source>
        <translation>Restart failed:</translation>
    </message>
    <message id="UpdatesHeader">
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message id="BackgroundUpdateToggle">
        <source>Check for updates at start</source>
        <translation>Check for updates at start</translation>
    </message>
    <message id="CacheHeader">
        <source>Cache</source>
        <translation>Cache</translation>
    </message>
    <message id="ClearCacheButton">
        <source>Clear cache</source>
        <translation>Clear cache</translation>
    </message>
    <message id="ClearCacheDone">
        <source>The cache was cleared.</source>
        <translation>The cache was cleared.</translation>
    </message>
    <message id="VersionHeader">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="ExpandText">
        <source>Show more</source>
        <translation>Show more</translation>
    </message>
    <message id="CollapseText">
        <source>Show less</source>
        <translation>Show less</translation>
    </message>
    <message id="UnknownText">
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
    <message id="VersionLabelFormat">
        <source>Version: {0}</source>
        <translation>Version: {0}</translation>
    </message>
    <message id="CloseButton">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="CancelButton">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="ForgetConfirmMessage">
        <source>Forget {0}? It stays installed, but Velmora will no longer check it for updates.</source>
        <translation>Forget {0}? It stays installed, but Velmora will no longer check it for updates.</translation>
    </message>
    <message id="DescriptionCutNote">
        <source>The description is too long: only its beginning is shown.</source>
        <translation>The description is too long: only its beginning is shown.</translation>
    </message>
    <message id="CapabilitiesHeader">
        <source>Capabilities</source>
        <translation>Capabilities</translation>
    </message>
    <message id="ScreenshotsHeader">
        <source>Screenshots</source>
        <translation>Screenshots</translation>
    </message>
    <message id="ScreenshotName">
        <source>Screenshot {0}</source>
        <translation>Screenshot {0}</translation>
    </message>
    <message id="ScreenshotPositionFormat">
        <source>{0} of {1}</source>
        <translation>{0} of {1}</translation>
    </message>
    <message id="PreviousScreenshotName">
        <source>Previous screenshot</source>
        <translation>Previous screenshot</translation>
    </message>
    <message id="NextScreenshotName">
        <source>Next screenshot</source>
        <translation>Next screenshot</translation>
    </message>
    <message id="DownloadProgressFormat">
        <source>{0}% · {1} of {2}</source>
        <translation>{0}% · {1} of {2}</translation>
    </message>
    <message id="DownloadReceivedFormat">
        <source>{0} received</source>
        <translation>{0} received</translation>
    </message>
    <message id="EntryUnreachableFormat">
        <source>The full description cannot be loaded: {0} cannot be reached ({1}).</source>
        <translation>The full description cannot be loaded: {0} cannot be reached ({1}).</translation>
    </message>
    <message id="DownloadUnreachableFormat">
        <source>Download needs {0}, which cannot be reached now.</source>
        <translation>Download needs {0}, which cannot be reached now.</translation>
    </message>
    <message id="Capability_ID_CAP_NETWORKING">
        <source>Internet and network access</source>
        <translation>Internet and network access</translation>
    </message>
    <message id="Capability_ID_CAP_LOCATION">
        <source>Your location</source>
        <translation>Your location</translation>
    </message>
    <message id="Capability_ID_CAP_MAP">
        <source>Maps</source>
        <translation>Maps</translation>
    </message>
    <message id="Capability_ID_CAP_CONTACTS">
        <source>Your contacts</source>
        <translation>Your contacts</translation>
    </message>
    <message id="Capability_ID_CAP_APPOINTMENTS">
        <source>Your calendar</source>
        <translation>Your calendar</translation>
    </message>
    <message id="Capability_ID_CAP_ISV_CAMERA">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="Capability_ID_CAP_MICROPHONE">
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message id="Capability_ID_CAP_MEDIALIB">
        <source>Your music, pictures and videos</source>
        <translation>Your music, pictures and videos</translation>
    </message>
    <message id="Capability_ID_CAP_MEDIALIB_AUDIO">
        <source>Your music</source>
        <translation>Your music</translation>
    </message>
    <message id="Capability_ID_CAP_MEDIALIB_PHOTO">
        <source>Your pictures</source>
        <translation>Your pictures</translation>
    </message>
    <message id="Capability_ID_CAP_MEDIALIB_PLAYBACK">
        <source>Playing music and videos</source>
        <translation>Playing music and videos</translation>
    </message>
    <message id="Capability_ID_CAP_IDENTITY_DEVICE">
        <source>Your phone&apos;s identity</source>
        <translation>Your phone&apos;s identity</translation>
    </message>
    <message id="Capability_ID_CAP_IDENTITY_USER">
        <source>Your account&apos;s identity</source>
        <translation>Your account&apos;s identity</translation>
    </message>
    <message id="Capability_ID_CAP_PHONEDIALER">
        <source>Making phone calls</source>
        <translation>Making phone calls</translation>
    </message>
    <message id="Capability_ID_CAP_PUSH_NOTIFICATION">
        <source>Push notifications</source>
        <translation>Push notifications</translation>
    </message>
    <message id="Capability_ID_CAP_SENSORS">
        <source>Motion and other sensors</source>
        <translation>Motion and other sensors</translation>
    </message>
    <message id="Capability_ID_CAP_PROXIMITY">
        <source>Near field communication (NFC)</source>
        <translation>Near field communication (NFC)</translation>
    </message>
    <message id="Capability_ID_CAP_REMOVABLE_STORAGE">
        <source>The memory card</source>
        <translation>The memory card</translation>
    </message>
    <message id="Capability_ID_CAP_SPEECH_RECOGNITION">
        <source>Speech recognition</source>
        <translation>Speech recognition</translation>
    </message>
    <message id="Capability_ID_CAP_VOIP">
        <source>Internet calls</source>
        <translation>Internet calls</translation>
    </message>
    <message id="Capability_ID_CAP_WALLET">
        <source>The wallet</source>
        <translation>The wallet</translation>
    </message>
    <message id="Capability_ID_CAP_WALLET_PAYMENTINSTRUMENTS">
        <source>Payment cards in the wallet</source>
        <translation>Payment cards in the wallet</translation>
    </message>
    <message id="Capability_ID_CAP_WALLET_SECUREELEMENT">
        <source>The secure element of the wallet</source>
        <translation>The secure element of the wallet</translation>
    </message>
    <message id="Capability_ID_CAP_WEBBROWSERCOMPONENT">
        <source>Showing web pages</source>
        <translation>Showing web pages</translation>
    </message>
    <message id="Capability_ID_CAP_GAMERSERVICES">
        <source>Xbox game services</source>
        <translation>Xbox game services</translation>
    </message>
    <message id="Capability_ID_CAP_RINGTONE_ADD">
        <source>Adding ringtones</source>
        <translation>Adding ringtones</translation>
    </message>
    <message id="Capability_ID_CAP_ZUNE">
        <source>Music and video services</source>
        <translation>Music and video services</translation>
    </message>
    <message id="Capability_ID_CAP_HEALTHKIT">
        <source>Health data</source>
        <translation>Health data</translation>
    </message>
    <message id="Capability_ID_REQ_FRONTCAMERA">
        <source>Needs a front camera</source>
        <translation>Needs a front camera</translation>
    </message>
    <message id="Capability_ID_REQ_REARCAMERA">
        <source>Needs a rear camera</source>
        <translation>Needs a rear camera</translation>
    </message>
    <message id="Capability_ID_REQ_NFC">
        <source>Needs NFC</source>
        <translation>Needs NFC</translation>
    </message>
    <message id="Capability_ID_REQ_MAGNETOMETER">
        <source>Needs a compass</source>
        <translation>Needs a compass</translation>
    </message>
    <message id="Capability_ID_REQ_GYROSCOPE">
        <source>Needs a gyroscope</source>
        <translation>Needs a gyroscope</translation>
    </message>
    <message id="Capability_ID_REQ_MEMORY_300">
        <source>Needs more than 300 MB of memory</source>
        <translation>Needs more than 300 MB of memory</translation>
    </message>
    <message id="Capability_internetClient">
        <source>Internet access</source>
        <translation>Internet access</translation>
    </message>
    <message id="Capability_internetClientServer">
        <source>Internet access, also as a server</source>
        <translation>Internet access, also as a server</translation>
    </message>
    <message id="Capability_privateNetworkClientServer">
        <source>Your home and work networks</source>
        <translation>Your home and work networks</translation>
    </message>
    <message id="Capability_location">
        <source>Your location</source>
        <translation>Your location</translation>
    </message>
    <message id="Capability_webcam">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="Capability_microphone">
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message id="Capability_picturesLibrary">
        <source>Your pictures</source>
        <translation>Your pictures</translation>
    </message>
    <message id="Capability_videosLibrary">
        <source>Your videos</source>
        <translation>Your videos</translation>
    </message>
    <message id="Capability_musicLibrary">
        <source>Your music</source>
        <translation>Your music</translation>
    </message>
    <message id="Capability_documentsLibrary">
        <source>Your documents</source>
        <translation>Your documents</translation>
    </message>
    <message id="Capability_removableStorage">
        <source>The memory card</source>
        <translation>The memory card</translation>
    </message>
    <message id="Capability_contacts">
        <source>Your contacts</source>
        <translation>Your contacts</translation>
    </message>
    <message id="Capability_appointments">
        <source>Your calendar</source>
        <translation>Your calendar</translation>
    </message>
    <message id="Capability_phoneCall">
        <source>Making phone calls</source>
        <translation>Making phone calls</translation>
    </message>
    <message id="Capability_chat">
        <source>Your text messages</source>
        <translation>Your text messages</translation>
    </message>
    <message id="Capability_bluetooth">
        <source>Bluetooth devices</source>
        <translation>Bluetooth devices</translation>
    </message>
    <message id="Capability_proximity">
        <source>Near field communication (NFC)</source>
        <translation>Near field communication (NFC)</translation>
    </message>
    <message id="Capability_voipCall">
        <source>Internet calls</source>
        <translation>Internet calls</translation>
    </message>
    <message id="Capability_userAccountInformation">
        <source>Your name and account picture</source>
        <translation>Your name and account picture</translation>
    </message>
    <message id="Capability_enterpriseAuthentication">
        <source>Your work sign-in</source>
        <translation>Your work sign-in</translation>
    </message>
    <message id="Capability_sharedUserCertificates">
        <source>Your certificates</source>
        <translation>Your certificates</translation>
    </message>
    <message id="Capability_backgroundMediaPlayback">
        <source>Playing media in the background</source>
        <translation>Playing media in the background</translation>
    </message>
    <message id="AppIconName">
        <source>Application icon</source>
        <translation>Application icon</translation>
    </message>
    <message id="AppBannerName">
        <source>Application banner</source>
        <translation>Application banner</translation>
    </message>
    <message id="VersionChooserName">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="DownloadButton">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="DownloadProgressName">
        <source>Download progress</source>
        <translation>Download progress</translation>
    </message>
    <message id="DescriptionName">
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message id="AvailableUpdatesHeader">
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message id="CheckUpdatesButton">
        <source>Check for updates</source>
        <translation>Check for updates</translation>
    </message>
    <message id="InstalledAppsHeader">
        <source>Installed</source>
        <translation>Installed</translation>
    </message>
    <message id="NoAppsText">
        <source>No applications installed through Velmora yet.</source>
        <translation>No applications installed through Velmora yet.</translation>
    </message>
    <message id="ViewDetailsButton">
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message id="ForgetButton">
        <source>Forget</source>
        <translation>Forget</translation>
    </message>
    <message id="UpdateButton">
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message id="LoadingName">
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
    <message id="InstalledVersionFormat">
        <source>Installed: {0}</source>
        <translation>Installed: {0}</translation>
    </message>
    <message id="UpdateToFormat">
        <source>Update to {0}</source>
        <translation>Update to {0}</translation>
    </message>
    <message id="HandedOverText">
        <source>Handed to the system&apos;s installer.</source>
        <translation>Handed to the system&apos;s installer.</translation>
    </message>
    <message id="UpdatesCountFormat">
        <source>Updates available: {0}</source>
        <translation>Updates available: {0}</translation>
    </message>
    <message id="UpdatesLastCheckedFormat">
        <source>Last checked {0}. Press “Check for updates” to check again.</source>
        <translation>Last checked {0}. Press “Check for updates” to check again.</translation>
    </message>
    <message id="RepoNotACatalogFormat">
        <source>{0} does not serve a catalog: {1}</source>
        <translation>{0} does not serve a catalog: {1}</translation>
    </message>
    <message id="HomeCategoriesHeader">
        <source>Categories</source>
        <translation>Categories</translation>
    </message>
    <message id="HomeRepositoriesHeader">
        <source>Repositories</source>
        <translation>Repositories</translation>
    </message>
    <message id="AppCountFormat">
        <source>{0} applications</source>
        <translation>{0} applications</translation>
    </message>
    <message id="RepoHealthLoading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="RepoHealthRead">
        <source>Read</source>
        <translation>Read</translation>
    </message>
    <message id="RepoHealthSavedFormat">
        <source>Offline: shown as saved {0}</source>
        <translation>Offline: shown as saved {0}</translation>
    </message>
    <message id="RepoHealthRefused">
        <source>Refused: its signature did not verify</source>
        <translation>Refused: its signature did not verify</translation>
    </message>
    <message id="RepoHealthUnreachableFormat">
        <source>Unreachable: {0}</source>
        <translation>Unreachable: {0}</translation>
    </message>
    <message id="RepoHealthNotACatalogFormat">
        <source>Not a catalog: {0}</source>
        <translation>Not a catalog: {0}</translation>
    </message>
    <message id="RepoHealthTooLargeFormat">
        <source>Too large: more than the {0} Velmora reads</source>
        <translation>Too large: more than the {0} Velmora reads</translation>
    </message>
    <message id="RepoSummaryFormat">
        <source>Read: {0} of {1}. Could not be read: {2}.</source>
        <translation>Read: {0} of {1}. Could not be read: {2}.</translation>
    </message>
    <message id="HomeOfflineTitle">
        <source>No repository could be reached</source>
        <translation>No repository could be reached</translation>
    </message>
    <message id="HomeOfflineReasonFormat">
        <source>Nothing is saved to show yet. Check the connection and try again. ({0})</source>
        <translation>Nothing is saved to show yet. Check the connection and try again. ({0})</translation>
    </message>
    <message id="TryAgainButton">
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message id="AppCountOne">
        <source>1 application</source>
        <translation>1 application</translation>
    </message>
</context>
</TS>
