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
</context>
</TS>
