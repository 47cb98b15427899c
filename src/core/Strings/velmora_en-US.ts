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
</context>
</TS>
