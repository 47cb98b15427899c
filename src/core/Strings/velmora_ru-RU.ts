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
    <message id="ToastUpdateTitle">
        <source>Update available</source>
        <translation>Доступно обновление</translation>
    </message>
    <message id="ToastUpdateMessageFormat">
        <source>{0} can be updated to version {1}</source>
        <translation>Для {0} доступна версия {1}</translation>
    </message>
    <message id="OkButton">
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message id="DownloadUrlNotAvailable">
        <source>This application has no download address.</source>
        <translation>У этого приложения нет адреса загрузки.</translation>
    </message>
    <message id="XapNotSupportedMessage">
        <source>This package (.xap) cannot be installed directly. Save it to a folder instead?</source>
        <translation>Этот пакет (.xap) нельзя установить напрямую. Сохранить его в папку?</translation>
    </message>
    <message id="SaveFileButton">
        <source>Save file</source>
        <translation>Сохранить файл</translation>
    </message>
    <message id="LaunchInstallErrorMessage">
        <source>The installer could not be started for this package.</source>
        <translation>Не удалось запустить установщик для этого пакета.</translation>
    </message>
    <message id="DownloadErrorMessage">
        <source>The package could not be downloaded:</source>
        <translation>Не удалось загрузить пакет:</translation>
    </message>
    <message id="FileSavedDir">
        <source>The file was saved to</source>
        <translation>Файл сохранён в папку</translation>
    </message>
    <message id="FileSavedDirError">
        <source>The file could not be saved:</source>
        <translation>Не удалось сохранить файл:</translation>
    </message>
    <message id="PkgPathError">
        <source>The repository offers no package for this version.</source>
        <translation>Репозиторий не содержит пакета для этой версии.</translation>
    </message>
    <message id="StartPackageError">
        <source>The update package could not be opened.</source>
        <translation>Не удалось открыть пакет обновления.</translation>
    </message>
    <message id="DownloadUpdError">
        <source>The update could not be installed.</source>
        <translation>Не удалось установить обновление.</translation>
    </message>
    <message id="AllAppsUpd">
        <source>All applications are up to date.</source>
        <translation>Все приложения обновлены.</translation>
    </message>
    <message id="RepoUrlInputMessage">
        <source>Enter the address of a repository.</source>
        <translation>Введите адрес репозитория.</translation>
    </message>
    <message id="RepoUrlError">
        <source>A repository address starts with http:// or https://.</source>
        <translation>Адрес репозитория начинается с http:// или https://.</translation>
    </message>
    <message id="ErrorText">
        <source>Error:</source>
        <translation>Ошибка:</translation>
    </message>
    <message id="SysRepoMessage">
        <source>The system repository cannot be removed.</source>
        <translation>Системный репозиторий нельзя удалить.</translation>
    </message>
    <message id="DelRepoError">
        <source>The repository could not be removed:</source>
        <translation>Не удалось удалить репозиторий:</translation>
    </message>
    <message id="LoadInfoErrorText">
        <source>Could not load</source>
        <translation>Не удалось загрузить</translation>
    </message>
    <message id="CliYes">
        <source>yes</source>
        <translation>да</translation>
    </message>
    <message id="CliNo">
        <source>no</source>
        <translation>нет</translation>
    </message>
    <message id="CliNoApps">
        <source>No applications found.</source>
        <translation>Приложения не найдены.</translation>
    </message>
    <message id="CliNoInstalledApps">
        <source>No applications have been installed through Velmora.</source>
        <translation>Через Velmora не установлено ни одного приложения.</translation>
    </message>
    <message id="CliAppNotFound">
        <source>No application with the identifier {0} was found.</source>
        <translation>Приложение с идентификатором {0} не найдено.</translation>
    </message>
    <message id="CliRepoNotRegistered">
        <source>The repository {0} is not registered.</source>
        <translation>Репозиторий {0} не зарегистрирован.</translation>
    </message>
    <message id="CliNotInstalled">
        <source>{0} is not among the installed applications.</source>
        <translation>{0} нет среди установленных приложений.</translation>
    </message>
    <message id="CliNoUpdate">
        <source>No update is available for {0}.</source>
        <translation>Для {0} нет обновлений.</translation>
    </message>
    <message id="CliRemoved">
        <source>Records removed: {0}</source>
        <translation>Удалено записей: {0}</translation>
    </message>
    <message id="CliField_Id">
        <source>Id</source>
        <translation>Идентификатор</translation>
    </message>
    <message id="CliField_Name">
        <source>Name</source>
        <translation>Название</translation>
    </message>
    <message id="CliField_Summary">
        <source>Summary</source>
        <translation>Кратко</translation>
    </message>
    <message id="CliField_Description">
        <source>Description</source>
        <translation>Описание</translation>
    </message>
    <message id="CliField_Icon">
        <source>Icon</source>
        <translation>Значок</translation>
    </message>
    <message id="CliField_Banner">
        <source>Banner</source>
        <translation>Баннер</translation>
    </message>
    <message id="CliField_Publisher">
        <source>Publisher</source>
        <translation>Издатель</translation>
    </message>
    <message id="CliField_DownloadUrl">
        <source>Download</source>
        <translation>Загрузка</translation>
    </message>
    <message id="CliField_CertificateUrl">
        <source>Certificate</source>
        <translation>Сертификат</translation>
    </message>
    <message id="CliField_Size">
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message id="CliField_Version">
        <source>Version</source>
        <translation>Версия</translation>
    </message>
    <message id="CliField_MinVersion">
        <source>Minimum version</source>
        <translation>Минимальная версия</translation>
    </message>
    <message id="CliField_Category">
        <source>Category</source>
        <translation>Категория</translation>
    </message>
    <message id="CliField_BaseUrl">
        <source>Repository</source>
        <translation>Репозиторий</translation>
    </message>
    <message id="CliField_AppUrl">
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message id="CliField_EntryJsonUrl">
        <source>Entry</source>
        <translation>Описание (entry.json)</translation>
    </message>
    <message id="CliField_OS">
        <source>OS</source>
        <translation>ОС</translation>
    </message>
    <message id="CliField_AppType">
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message id="CliField_Capabilities">
        <source>Capabilities</source>
        <translation>Возможности</translation>
    </message>
    <message id="CliField_Versions">
        <source>Versions</source>
        <translation>Версии</translation>
    </message>
    <message id="CliField_Screenshots">
        <source>Screenshots</source>
        <translation>Снимки экрана</translation>
    </message>
    <message id="CliField_Url">
        <source>Address</source>
        <translation>Адрес</translation>
    </message>
    <message id="CliField_Creator">
        <source>Creator</source>
        <translation>Автор</translation>
    </message>
    <message id="CliField_KeyId">
        <source>Signing key</source>
        <translation>Ключ подписи</translation>
    </message>
    <message id="CliField_LastUpdated">
        <source>Last updated</source>
        <translation>Обновлён</translation>
    </message>
    <message id="CliField_Key">
        <source>Key</source>
        <translation>Ключ</translation>
    </message>
    <message id="CliField_InstalledVersion">
        <source>Installed</source>
        <translation>Установлена</translation>
    </message>
    <message id="CliField_InstallDate">
        <source>Installed on</source>
        <translation>Дата установки</translation>
    </message>
    <message id="CliField_RepositoryUrl">
        <source>Repository</source>
        <translation>Репозиторий</translation>
    </message>
    <message id="CliField_VersionProgress">
        <source>Update</source>
        <translation>Обновление</translation>
    </message>
    <message id="CliField_File">
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message id="CliField_Launched">
        <source>Launched</source>
        <translation>Запущен</translation>
    </message>
    <message id="CliField_Recorded">
        <source>Recorded</source>
        <translation>Записан</translation>
    </message>
    <message id="CliField_Setting">
        <source>Setting</source>
        <translation>Параметр</translation>
    </message>
    <message id="CliField_Value">
        <source>Value</source>
        <translation>Значение</translation>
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
    <message id="RepoMoreProblemsFormat">
        <source>…and {0} more, named under Repositories below</source>
        <translation>…и ещё {0}: см. «Репозитории» ниже</translation>
    </message>
    <message id="RepoUnreachableFormat">
        <source>{0} could not be reached</source>
        <translation>{0}: не удалось подключиться</translation>
    </message>
    <message id="RepoSavedCopyFormat">
        <source>{0} is offline: shown as saved {1}</source>
        <translation>{0}: нет связи, показана копия, сохранённая {1}</translation>
    </message>
    <message id="StatusUpdating">
        <source>Updating…</source>
        <translation>Обновление…</translation>
    </message>
    <message id="StatusUpdatedFormat">
        <source>Updated {0}</source>
        <translation>Обновлено {0}</translation>
    </message>
    <message id="RepoOfflineSavedAtFormat">
        <source>{0} is offline: shown as saved at {1}</source>
        <translation>{0}: нет связи, показана копия, сохранённая в {1}</translation>
    </message>
    <message id="AgeJustNow">
        <source>just now</source>
        <translation>только что</translation>
    </message>
    <message id="AgeMinutesFormat">
        <source>{0} min ago</source>
        <translation>{0} мин назад</translation>
    </message>
    <message id="AgeHoursFormat">
        <source>{0} h ago</source>
        <translation>{0} ч назад</translation>
    </message>
    <message id="AgeDaysFormat">
        <source>{0} d ago</source>
        <translation>{0} дн. назад</translation>
    </message>
    <message id="RepoTooLargeFormat">
        <source>{0} is not shown: its index is {1}, more than the {2} Velmora reads</source>
        <translation>{0} не показан: его индекс занимает {1}, а Velmora читает не больше {2}</translation>
    </message>
    <message id="RepoTooLargeUndeclaredFormat">
        <source>{0} is not shown: its index is more than the {1} Velmora reads</source>
        <translation>{0} не показан: его индекс больше {1}, которые читает Velmora</translation>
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
    <message id="SearchOrderLabel">
        <source>Order of results</source>
        <translation>Порядок результатов</translation>
    </message>
    <message id="SearchOrderBestMatch">
        <source>Best match</source>
        <translation>Лучшие совпадения</translation>
    </message>
    <message id="SearchOrderRepository">
        <source>Repository order</source>
        <translation>Порядок репозиториев</translation>
    </message>
    <message id="SearchShownFor">
        <source>Showing results for {0}</source>
        <translation>Показаны результаты для «{0}»</translation>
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
    <message id="RepoKeyIdLabel">
        <source>Signing key</source>
        <translation>Ключ подписи</translation>
    </message>
    <message id="RepoLastUpdatedLabel">
        <source>Last updated</source>
        <translation>Последнее обновление</translation>
    </message>
    <message id="DeleteRepoButton">
        <source>Remove repository</source>
        <translation>Удалить репозиторий</translation>
    </message>
    <message id="RemoveButton">
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message id="RemoveRepoConfirmMessage">
        <source>Remove {0}? Its applications will no longer be listed.</source>
        <translation>Удалить {0}? Его приложения больше не будут показаны.</translation>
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
    <message id="AppTypeLabel">
        <source>App type: </source>
        <translation>Тип приложения: </translation>
    </message>
    <message id="InstalledVersionLabel">
        <source>Version: </source>
        <translation>Версия: </translation>
    </message>
    <message id="RepoAlreadyAddedMessage">
        <source>The repository is already added</source>
        <translation>Репозиторий уже добавлен</translation>
    </message>
    <message id="RepoAddFailedPrefix">
        <source>Could not add the repository: </source>
        <translation>Ошибка при добавлении репозитория: </translation>
    </message>
    <message id="RepoRequiredFieldsMissing">
        <source>The JSON lacks required fields: repo_name, creator, last_updated</source>
        <translation>JSON не содержит обязательных полей: repo_name, creator, last_updated</translation>
    </message>
    <message id="RepoRequiredFieldsEmpty">
        <source>Required fields cannot be empty</source>
        <translation>Обязательные поля не могут быть пустыми</translation>
    </message>
    <message id="ThemeHeader">
        <source>Theme</source>
        <translation>Оформление</translation>
    </message>
    <message id="ThemeSystem">
        <source>As the system</source>
        <translation>Как в системе</translation>
    </message>
    <message id="ThemeLight">
        <source>Light</source>
        <translation>Светлое</translation>
    </message>
    <message id="ThemeDark">
        <source>Dark</source>
        <translation>Тёмное</translation>
    </message>
    <message id="UpdatesNotCheckedText">
        <source>Not checked yet: press “Check for updates” to see them here.</source>
        <translation>Обновления ещё не проверялись. Нажмите «Проверить обновления», чтобы увидеть их здесь.</translation>
    </message>
    <message id="CategoryNoMatchText">
        <source>No application here matches.</source>
        <translation>Здесь нет подходящих приложений.</translation>
    </message>
    <message id="LoadingCatalogText">
        <source>Loading the catalog…</source>
        <translation>Загрузка каталога…</translation>
    </message>
    <message id="FolderPickerTitle">
        <source>Choose a folder for the package</source>
        <translation>Выберите папку для пакета</translation>
    </message>
    <message id="FolderUpButton">
        <source>Up one folder</source>
        <translation>На уровень выше</translation>
    </message>
    <message id="FolderChooseButton">
        <source>Choose this folder</source>
        <translation>Выбрать эту папку</translation>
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
    <message id="ExpandText">
        <source>Show more</source>
        <translation>Показать полностью</translation>
    </message>
    <message id="CollapseText">
        <source>Show less</source>
        <translation>Свернуть</translation>
    </message>
    <message id="UnknownText">
        <source>unknown</source>
        <translation>неизвестна</translation>
    </message>
    <message id="VersionLabelFormat">
        <source>Version: {0}</source>
        <translation>Версия: {0}</translation>
    </message>
    <message id="CloseButton">
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message id="CancelButton">
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message id="ForgetConfirmMessage">
        <source>Forget {0}? It stays installed, but Velmora will no longer check it for updates.</source>
        <translation>Забыть {0}? Приложение останется установленным, но Velmora перестанет проверять его обновления.</translation>
    </message>
    <message id="DescriptionCutNote">
        <source>The description is too long: only its beginning is shown.</source>
        <translation>Описание слишком длинное: показано только его начало.</translation>
    </message>
    <message id="CapabilitiesHeader">
        <source>Capabilities</source>
        <translation>Возможности</translation>
    </message>
    <message id="ScreenshotsHeader">
        <source>Screenshots</source>
        <translation>Снимки экрана</translation>
    </message>
    <message id="ScreenshotName">
        <source>Screenshot {0}</source>
        <translation>Снимок экрана {0}</translation>
    </message>
    <message id="ScreenshotPositionFormat">
        <source>{0} of {1}</source>
        <translation>{0} из {1}</translation>
    </message>
    <message id="PreviousScreenshotName">
        <source>Previous screenshot</source>
        <translation>Предыдущий снимок экрана</translation>
    </message>
    <message id="NextScreenshotName">
        <source>Next screenshot</source>
        <translation>Следующий снимок экрана</translation>
    </message>
    <message id="DownloadProgressFormat">
        <source>{0}% · {1} of {2}</source>
        <translation>{0}% · {1} из {2}</translation>
    </message>
    <message id="DownloadReceivedFormat">
        <source>{0} received</source>
        <translation>Получено {0}</translation>
    </message>
    <message id="EntryUnreachableFormat">
        <source>The full description cannot be loaded: {0} cannot be reached ({1}).</source>
        <translation>Полное описание не загружается: {0} недоступен ({1}).</translation>
    </message>
    <message id="DownloadUnreachableFormat">
        <source>Download needs {0}, which cannot be reached now.</source>
        <translation>Для загрузки нужен {0}, а он сейчас недоступен.</translation>
    </message>
    <message id="Capability_ID_CAP_NETWORKING">
        <source>Internet and network access</source>
        <translation>Доступ к интернету и сети</translation>
    </message>
    <message id="Capability_ID_CAP_LOCATION">
        <source>Your location</source>
        <translation>Ваше местоположение</translation>
    </message>
    <message id="Capability_ID_CAP_MAP">
        <source>Maps</source>
        <translation>Карты</translation>
    </message>
    <message id="Capability_ID_CAP_CONTACTS">
        <source>Your contacts</source>
        <translation>Ваши контакты</translation>
    </message>
    <message id="Capability_ID_CAP_APPOINTMENTS">
        <source>Your calendar</source>
        <translation>Ваш календарь</translation>
    </message>
    <message id="Capability_ID_CAP_ISV_CAMERA">
        <source>Camera</source>
        <translation>Камера</translation>
    </message>
    <message id="Capability_ID_CAP_MICROPHONE">
        <source>Microphone</source>
        <translation>Микрофон</translation>
    </message>
    <message id="Capability_ID_CAP_MEDIALIB">
        <source>Your music, pictures and videos</source>
        <translation>Ваша музыка, фотографии и видео</translation>
    </message>
    <message id="Capability_ID_CAP_MEDIALIB_AUDIO">
        <source>Your music</source>
        <translation>Ваша музыка</translation>
    </message>
    <message id="Capability_ID_CAP_MEDIALIB_PHOTO">
        <source>Your pictures</source>
        <translation>Ваши фотографии</translation>
    </message>
    <message id="Capability_ID_CAP_MEDIALIB_PLAYBACK">
        <source>Playing music and videos</source>
        <translation>Воспроизведение музыки и видео</translation>
    </message>
    <message id="Capability_ID_CAP_IDENTITY_DEVICE">
        <source>Your phone&apos;s identity</source>
        <translation>Идентификатор телефона</translation>
    </message>
    <message id="Capability_ID_CAP_IDENTITY_USER">
        <source>Your account&apos;s identity</source>
        <translation>Идентификатор вашей учётной записи</translation>
    </message>
    <message id="Capability_ID_CAP_PHONEDIALER">
        <source>Making phone calls</source>
        <translation>Телефонные звонки</translation>
    </message>
    <message id="Capability_ID_CAP_PUSH_NOTIFICATION">
        <source>Push notifications</source>
        <translation>Push-уведомления</translation>
    </message>
    <message id="Capability_ID_CAP_SENSORS">
        <source>Motion and other sensors</source>
        <translation>Датчики движения и другие датчики</translation>
    </message>
    <message id="Capability_ID_CAP_PROXIMITY">
        <source>Near field communication (NFC)</source>
        <translation>Связь ближнего действия (NFC)</translation>
    </message>
    <message id="Capability_ID_CAP_REMOVABLE_STORAGE">
        <source>The memory card</source>
        <translation>Карта памяти</translation>
    </message>
    <message id="Capability_ID_CAP_SPEECH_RECOGNITION">
        <source>Speech recognition</source>
        <translation>Распознавание речи</translation>
    </message>
    <message id="Capability_ID_CAP_VOIP">
        <source>Internet calls</source>
        <translation>Интернет-звонки</translation>
    </message>
    <message id="Capability_ID_CAP_WALLET">
        <source>The wallet</source>
        <translation>Кошелёк</translation>
    </message>
    <message id="Capability_ID_CAP_WALLET_PAYMENTINSTRUMENTS">
        <source>Payment cards in the wallet</source>
        <translation>Платёжные карты в кошельке</translation>
    </message>
    <message id="Capability_ID_CAP_WALLET_SECUREELEMENT">
        <source>The secure element of the wallet</source>
        <translation>Защищённый элемент кошелька</translation>
    </message>
    <message id="Capability_ID_CAP_WEBBROWSERCOMPONENT">
        <source>Showing web pages</source>
        <translation>Показ веб-страниц</translation>
    </message>
    <message id="Capability_ID_CAP_GAMERSERVICES">
        <source>Xbox game services</source>
        <translation>Игровые службы Xbox</translation>
    </message>
    <message id="Capability_ID_CAP_RINGTONE_ADD">
        <source>Adding ringtones</source>
        <translation>Добавление мелодий звонка</translation>
    </message>
    <message id="Capability_ID_CAP_ZUNE">
        <source>Music and video services</source>
        <translation>Службы музыки и видео</translation>
    </message>
    <message id="Capability_ID_CAP_HEALTHKIT">
        <source>Health data</source>
        <translation>Данные о здоровье</translation>
    </message>
    <message id="Capability_ID_REQ_FRONTCAMERA">
        <source>Needs a front camera</source>
        <translation>Нужна фронтальная камера</translation>
    </message>
    <message id="Capability_ID_REQ_REARCAMERA">
        <source>Needs a rear camera</source>
        <translation>Нужна основная камера</translation>
    </message>
    <message id="Capability_ID_REQ_NFC">
        <source>Needs NFC</source>
        <translation>Нужен NFC</translation>
    </message>
    <message id="Capability_ID_REQ_MAGNETOMETER">
        <source>Needs a compass</source>
        <translation>Нужен компас</translation>
    </message>
    <message id="Capability_ID_REQ_GYROSCOPE">
        <source>Needs a gyroscope</source>
        <translation>Нужен гироскоп</translation>
    </message>
    <message id="Capability_ID_REQ_MEMORY_300">
        <source>Needs more than 300 MB of memory</source>
        <translation>Нужно больше 300 МБ памяти</translation>
    </message>
    <message id="Capability_internetClient">
        <source>Internet access</source>
        <translation>Доступ к интернету</translation>
    </message>
    <message id="Capability_internetClientServer">
        <source>Internet access, also as a server</source>
        <translation>Доступ к интернету, в том числе как сервер</translation>
    </message>
    <message id="Capability_privateNetworkClientServer">
        <source>Your home and work networks</source>
        <translation>Домашние и рабочие сети</translation>
    </message>
    <message id="Capability_location">
        <source>Your location</source>
        <translation>Ваше местоположение</translation>
    </message>
    <message id="Capability_webcam">
        <source>Camera</source>
        <translation>Камера</translation>
    </message>
    <message id="Capability_microphone">
        <source>Microphone</source>
        <translation>Микрофон</translation>
    </message>
    <message id="Capability_picturesLibrary">
        <source>Your pictures</source>
        <translation>Ваши фотографии</translation>
    </message>
    <message id="Capability_videosLibrary">
        <source>Your videos</source>
        <translation>Ваши видео</translation>
    </message>
    <message id="Capability_musicLibrary">
        <source>Your music</source>
        <translation>Ваша музыка</translation>
    </message>
    <message id="Capability_documentsLibrary">
        <source>Your documents</source>
        <translation>Ваши документы</translation>
    </message>
    <message id="Capability_removableStorage">
        <source>The memory card</source>
        <translation>Карта памяти</translation>
    </message>
    <message id="Capability_contacts">
        <source>Your contacts</source>
        <translation>Ваши контакты</translation>
    </message>
    <message id="Capability_appointments">
        <source>Your calendar</source>
        <translation>Ваш календарь</translation>
    </message>
    <message id="Capability_phoneCall">
        <source>Making phone calls</source>
        <translation>Телефонные звонки</translation>
    </message>
    <message id="Capability_chat">
        <source>Your text messages</source>
        <translation>Ваши SMS-сообщения</translation>
    </message>
    <message id="Capability_bluetooth">
        <source>Bluetooth devices</source>
        <translation>Устройства Bluetooth</translation>
    </message>
    <message id="Capability_proximity">
        <source>Near field communication (NFC)</source>
        <translation>Связь ближнего действия (NFC)</translation>
    </message>
    <message id="Capability_voipCall">
        <source>Internet calls</source>
        <translation>Интернет-звонки</translation>
    </message>
    <message id="Capability_userAccountInformation">
        <source>Your name and account picture</source>
        <translation>Ваше имя и аватар</translation>
    </message>
    <message id="Capability_enterpriseAuthentication">
        <source>Your work sign-in</source>
        <translation>Вход в рабочую сеть</translation>
    </message>
    <message id="Capability_sharedUserCertificates">
        <source>Your certificates</source>
        <translation>Ваши сертификаты</translation>
    </message>
    <message id="Capability_backgroundMediaPlayback">
        <source>Playing media in the background</source>
        <translation>Воспроизведение в фоне</translation>
    </message>
    <message id="AppIconName">
        <source>Application icon</source>
        <translation>Значок приложения</translation>
    </message>
    <message id="AppBannerName">
        <source>Application banner</source>
        <translation>Баннер приложения</translation>
    </message>
    <message id="VersionChooserName">
        <source>Version</source>
        <translation>Версия</translation>
    </message>
    <message id="DownloadButton">
        <source>Download</source>
        <translation>Скачать</translation>
    </message>
    <message id="DownloadProgressName">
        <source>Download progress</source>
        <translation>Ход загрузки</translation>
    </message>
    <message id="DescriptionName">
        <source>Description</source>
        <translation>Описание</translation>
    </message>
    <message id="AvailableUpdatesHeader">
        <source>Updates</source>
        <translation>Обновления</translation>
    </message>
    <message id="CheckUpdatesButton">
        <source>Check for updates</source>
        <translation>Проверить обновления</translation>
    </message>
    <message id="InstalledAppsHeader">
        <source>Installed</source>
        <translation>Установленные</translation>
    </message>
    <message id="NoAppsText">
        <source>No applications installed through Velmora yet.</source>
        <translation>Через Velmora ещё ничего не установлено.</translation>
    </message>
    <message id="ViewDetailsButton">
        <source>Details</source>
        <translation>Подробнее</translation>
    </message>
    <message id="ForgetButton">
        <source>Forget</source>
        <translation>Забыть</translation>
    </message>
    <message id="UpdateButton">
        <source>Update</source>
        <translation>Обновить</translation>
    </message>
    <message id="LoadingName">
        <source>Loading</source>
        <translation>Загрузка</translation>
    </message>
    <message id="InstalledVersionFormat">
        <source>Installed: {0}</source>
        <translation>Установлено: {0}</translation>
    </message>
    <message id="UpdateToFormat">
        <source>Update to {0}</source>
        <translation>Обновить до {0}</translation>
    </message>
    <message id="HandedOverText">
        <source>Handed to the system&apos;s installer.</source>
        <translation>Передано системному установщику.</translation>
    </message>
    <message id="UpdatesCountFormat">
        <source>Updates available: {0}</source>
        <translation>Доступно обновлений: {0}</translation>
    </message>
    <message id="UpdatesLastCheckedFormat">
        <source>Last checked {0}. Press “Check for updates” to check again.</source>
        <translation>Последняя проверка: {0}. Нажмите «Проверить обновления», чтобы проверить снова.</translation>
    </message>
    <message id="RepoNotACatalogFormat">
        <source>{0} does not serve a catalog: {1}</source>
        <translation>{0} отдаёт не каталог: {1}</translation>
    </message>
    <message id="HomeCategoriesHeader">
        <source>Categories</source>
        <translation>Категории</translation>
    </message>
    <message id="HomeRepositoriesHeader">
        <source>Repositories</source>
        <translation>Репозитории</translation>
    </message>
    <message id="AppCountFormat">
        <source>{0} applications</source>
        <translation>Приложений: {0}</translation>
    </message>
    <message id="RepoHealthLoading">
        <source>Loading…</source>
        <translation>Загрузка…</translation>
    </message>
    <message id="RepoHealthRead">
        <source>Read</source>
        <translation>Прочитан</translation>
    </message>
    <message id="RepoHealthSavedFormat">
        <source>Offline: shown as saved {0}</source>
        <translation>Нет связи: показан сохранённый каталог ({0})</translation>
    </message>
    <message id="RepoHealthRefused">
        <source>Refused: its signature did not verify</source>
        <translation>Отклонён: подпись не прошла проверку</translation>
    </message>
    <message id="RepoHealthUnreachableFormat">
        <source>Unreachable: {0}</source>
        <translation>Недоступен: {0}</translation>
    </message>
    <message id="RepoHealthNotACatalogFormat">
        <source>Not a catalog: {0}</source>
        <translation>Не каталог: {0}</translation>
    </message>
    <message id="RepoHealthTooLargeFormat">
        <source>Too large: more than the {0} Velmora reads</source>
        <translation>Слишком большой: больше {0}</translation>
    </message>
    <message id="RepoSummaryFormat">
        <source>Read: {0} of {1}. Could not be read: {2}.</source>
        <translation>Прочитано: {0} из {1}. Не удалось прочитать: {2}.</translation>
    </message>
    <message id="HomeOfflineTitle">
        <source>No repository could be reached</source>
        <translation>Не удалось подключиться ни к одному репозиторию</translation>
    </message>
    <message id="HomeOfflineReasonFormat">
        <source>Nothing is saved to show yet. Check the connection and try again. ({0})</source>
        <translation>Сохранённого каталога пока нет. Проверьте подключение и попробуйте снова. ({0})</translation>
    </message>
    <message id="TryAgainButton">
        <source>Try again</source>
        <translation>Повторить</translation>
    </message>
    <message id="AppCountOne">
        <source>1 application</source>
        <translation>1 приложение</translation>
    </message>
</context>
</TS>
