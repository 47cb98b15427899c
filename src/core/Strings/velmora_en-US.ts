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
    <message id="RepoLastUpdatedLabel">
        <source>Last updated</source>
        <translation>Last updated</translation>
    </message>
    <message id="DeleteRepoButton">
        <source>Remove repository</source>
        <translation>Remove repository</translation>
    </message>
    <message id="LoadInfoErrorText">
        <source>Could not load</source>
        <translation>Could not load</translation>
    </message>
    <message id="SysRepoMessage">
        <source>The system repository cannot be removed.</source>
        <translation>The system repository cannot be removed.</translation>
    </message>
    <message id="DelRepoError">
        <source>Could not remove the repository:</source>
        <translation>Could not remove the repository:</translation>
    </message>
    <message id="OkButton">
        <source>OK</source>
        <translation>OK</translation>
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
    <message id="RepoUrlInputMessage">
        <source>Enter the repository's address.</source>
        <translation>Enter the repository's address.</translation>
    </message>
    <message id="RepoUrlError">
        <source>The address must begin with http:// or https://.</source>
        <translation>The address must begin with http:// or https://.</translation>
    </message>
    <message id="ErrorText">
        <source>Could not add the repository.</source>
        <translation>Could not add the repository.</translation>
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
    <message id="InstalledAppsPlaceholder">
        <source>Installed applications will be listed here.</source>
        <translation>Installed applications will be listed here.</translation>
    </message>
</context>
</TS>
