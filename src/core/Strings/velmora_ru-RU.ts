<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name></name>
    <message id="Category_games">
        <source>Games</source>
        <translation>Игры</translation>
    </message>
    <message id="Category_store">
        <source>Store</source>
        <translation>Магазины</translation>
    </message>
    <message id="Category_entertaintment">
        <source>Entertainment</source>
        <translation>Развлечения</translation>
    </message>
    <message id="Category_music_video">
        <source>Music + video</source>
        <translation>Музыка и видео</translation>
    </message>
    <message id="Category_tools">
        <source>Tools</source>
        <translation>Инструменты</translation>
    </message>
    <message id="Category_livestyle">
        <source>Lifestyle</source>
        <translation>Образ жизни</translation>
    </message>
    <message id="Category_news_weather">
        <source>News + weather</source>
        <translation>Новости и погода</translation>
    </message>
    <message id="Category_health_fitness">
        <source>Health + fitness</source>
        <translation>Здоровье и фитнес</translation>
    </message>
    <message id="Category_photo">
        <source>Photo</source>
        <translation>Фото</translation>
    </message>
    <message id="Category_social">
        <source>Social</source>
        <translation>Общение</translation>
    </message>
    <message id="Category_sports">
        <source>Sports</source>
        <translation>Спорт</translation>
    </message>
    <message id="Category_business">
        <source>Business</source>
        <translation>Бизнес</translation>
    </message>
    <message id="Category_education">
        <source>Education</source>
        <translation>Образование</translation>
    </message>
    <message id="Category_other">
        <source>Other</source>
        <translation>Прочее</translation>
    </message>
    <message id="MenuHome">
        <source>Home</source>
        <translation>Главная</translation>
    </message>
    <message id="MenuSearch">
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message id="MenuDownloads">
        <source>Installed</source>
        <translation>Установленные</translation>
    </message>
    <message id="MenuSettings">
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message id="HamburgerButtonName">
        <source>Open or close the menu</source>
        <translation>Открыть или закрыть меню</translation>
    </message>
    <message id="BackButtonName">
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message id="RepoStatusFormat">
        <source>Repositories connected: {0}</source>
        <translation>Подключено репозиториев: {0}</translation>
    </message>
    <message id="RepoConnectionError">
        <source>Could not load the repositories. Check the connection and try again.</source>
        <translation>Не удалось загрузить репозитории. Проверьте подключение и попробуйте снова.</translation>
    </message>
    <message id="FeaturedHeader">
        <source>Featured</source>
        <translation>Рекомендуем</translation>
    </message>
    <message id="CategoryFilterPlaceholder">
        <source>Filter by name</source>
        <translation>Фильтр по названию</translation>
    </message>
    <message id="SearchPlaceholder">
        <source>Search applications</source>
        <translation>Поиск приложений</translation>
    </message>
    <message id="NoResultsText">
        <source>Nothing found.</source>
        <translation>Ничего не найдено.</translation>
    </message>
    <message id="RepoUrlLabel">
        <source>Address</source>
        <translation>Адрес</translation>
    </message>
    <message id="RepoCreatorLabel">
        <source>Creator</source>
        <translation>Автор</translation>
    </message>
    <message id="RepoLastUpdatedLabel">
        <source>Last updated</source>
        <translation>Последнее обновление</translation>
    </message>
    <message id="DeleteRepoButton">
        <source>Remove repository</source>
        <translation>Удалить репозиторий</translation>
    </message>
    <message id="LoadInfoErrorText">
        <source>Could not load</source>
        <translation>Не удалось загрузить</translation>
    </message>
    <message id="SysRepoMessage">
        <source>The system repository cannot be removed.</source>
        <translation>Системный репозиторий нельзя удалить.</translation>
    </message>
    <message id="DelRepoError">
        <source>Could not remove the repository:</source>
        <translation>Не удалось удалить репозиторий:</translation>
    </message>
    <message id="OkButton">
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message id="RepositoriesHeader">
        <source>Repositories</source>
        <translation>Репозитории</translation>
    </message>
    <message id="RepoUrlPlaceholder">
        <source>https://example.org/repo</source>
        <translation>https://example.org/repo</translation>
    </message>
    <message id="RepoUrlFieldName">
        <source>Repository address</source>
        <translation>Адрес репозитория</translation>
    </message>
    <message id="AddRepositoryButton">
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message id="RepoUrlInputMessage">
        <source>Enter the repository's address.</source>
        <translation>Введите адрес репозитория.</translation>
    </message>
    <message id="RepoUrlError">
        <source>The address must begin with http:// or https://.</source>
        <translation>Адрес должен начинаться с http:// или https://.</translation>
    </message>
    <message id="ErrorText">
        <source>Could not add the repository.</source>
        <translation>Не удалось добавить репозиторий.</translation>
    </message>
    <message id="AppTypesHeader">
        <source>Package types</source>
        <translation>Типы пакетов</translation>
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
        <translation>Язык интерфейса</translation>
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
        <translation>Новый язык будет применён после перезапуска. Перезапустить сейчас?</translation>
    </message>
    <message id="RestartButton">
        <source>Restart</source>
        <translation>Перезапустить</translation>
    </message>
    <message id="LaterButton">
        <source>Later</source>
        <translation>Позже</translation>
    </message>
    <message id="AppRestartFailed">
        <source>The application could not be restarted. The language changes at the next start.</source>
        <translation>Не удалось перезапустить приложение. Язык сменится при следующем запуске.</translation>
    </message>
    <message id="AppRestartError">
        <source>Restart failed:</source>
        <translation>Ошибка перезапуска:</translation>
    </message>
    <message id="UpdatesHeader">
        <source>Updates</source>
        <translation>Обновления</translation>
    </message>
    <message id="BackgroundUpdateToggle">
        <source>Check for updates at start</source>
        <translation>Проверять обновления при запуске</translation>
    </message>
    <message id="CacheHeader">
        <source>Cache</source>
        <translation>Кэш</translation>
    </message>
    <message id="ClearCacheButton">
        <source>Clear cache</source>
        <translation>Очистить кэш</translation>
    </message>
    <message id="ClearCacheDone">
        <source>The cache was cleared.</source>
        <translation>Кэш очищен.</translation>
    </message>
    <message id="VersionHeader">
        <source>Version</source>
        <translation>Версия</translation>
    </message>
    <message id="InstalledAppsPlaceholder">
        <source>Installed applications will be listed here.</source>
        <translation>Здесь будут установленные приложения.</translation>
    </message>
</context>
</TS>
