import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// Repositories, package types, language, background check, caches and version.
Page {
    id: view

    required property SettingsPageModel page

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Held to a comfortable reading width, centred, on a wide window.
        ColumnLayout {
            id: column
            width: Math.min(parent.width - 32, 840)
            x: (parent.width - width) / 2
            y: 8
            spacing: 6

            SectionHeader { text: Strings.get("RepositoriesHeader") }

            KeyList {
                objectName: "RepositoriesListBox"
                model: view.page.repositories
                interactive: false
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                delegate: ItemDelegate {
                    id: repositoryRow
                    required property int index
                    required property string name
                    required property string url
                    width: ListView.view.width
                    height: 60
                    leftPadding: 0
                    focusPolicy: Qt.NoFocus
                    activeFocusOnTab: false
                    text: name !== "" ? name : url
                    Accessible.name: text
                    onClicked: view.page.openRepository(index)
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label {
                            textFormat: Text.PlainText
                            text: repositoryRow.text
                            font.pixelSize: 16
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Label {
                            textFormat: Text.PlainText
                            text: repositoryRow.url
                            visible: repositoryRow.name !== "" // a nameless repository shows its address once
                            font.pixelSize: 12
                            color: Theme.secondaryText
                            elide: Text.ElideMiddle
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    objectName: "RepositoryUrlTextBox"
                    // Readable when focused too, in either theme (the style draws it faint).
                    placeholderTextColor: Theme.secondaryText
                    placeholderText: Strings.get("RepoUrlPlaceholder")
                    Accessible.name: Strings.get("RepoUrlFieldName")
                    text: view.page.repositoryUrl
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    onTextChanged: view.page.repositoryUrl = text
                    Keys.onReturnPressed: view.page.addRepository()
                    Keys.onEnterPressed: view.page.addRepository()
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "AddRepositoryButton"
                    text: Strings.get("AddRepositoryButton")
                    Accessible.name: text
                    enabled: view.page.addRepositoryButtonEnabled
                    onClicked: view.page.addRepository()
                }
            }

            SectionHeader { text: Strings.get("AppTypesHeader") }
            CheckBox {
                objectName: "SilverlightCheckBox"
                text: Strings.get("AppTypeSilverlight")
                Accessible.name: text
                checked: view.page.silverlightChecked
                onToggled: view.page.silverlightChecked = checked
            }
            CheckBox {
                objectName: "WinRTCheckBox"
                text: Strings.get("AppTypeWinRT")
                Accessible.name: text
                checked: view.page.winRTChecked
                onToggled: view.page.winRTChecked = checked
            }
            CheckBox {
                objectName: "UwpCheckBox"
                text: Strings.get("AppTypeUWP")
                Accessible.name: text
                checked: view.page.uwpChecked
                onToggled: view.page.uwpChecked = checked
            }

            SectionHeader { text: Strings.get("LanguageHeader") }
            ComboBox {
                id: languageBox
                objectName: "LanguageComboBox"
                model: view.page.languageNames
                currentIndex: view.page.languageIndex
                Accessible.name: Strings.get("LanguageHeader")
                onActivated: (index) => view.page.languageIndex = index
                Layout.preferredWidth: 220
                // The selector itself is what assistive technology reads; its text is only drawn.
                contentItem: Label {
                    textFormat: Text.PlainText
                    leftPadding: 12
                    rightPadding: languageBox.indicator ? languageBox.indicator.width : 0
                    text: languageBox.displayText
                    font: languageBox.font
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                delegate: ItemDelegate {
                    id: languageRow
                    required property int index
                    required property string modelData
                    width: ListView.view ? ListView.view.width : implicitWidth
                    text: modelData
                    highlighted: languageBox.highlightedIndex === index
                    font.weight: languageBox.currentIndex === index ? Font.DemiBold : Font.Normal
                    contentItem: Label {
                        text: languageRow.text
                        textFormat: Text.PlainText
                        font: languageRow.font
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            SectionHeader { text: Strings.get("ThemeHeader") }
            // The colour theme, applied at once: as the system (the desktop's colour preference), light or dark.
            ComboBox {
                id: themeBox
                objectName: "ThemeComboBox"
                readonly property var choices: ["system", "light", "dark"]
                model: [Strings.get("ThemeSystem"), Strings.get("ThemeLight"), Strings.get("ThemeDark")]
                currentIndex: Math.max(0, choices.indexOf(Theme.choice))
                Accessible.name: Strings.get("ThemeHeader")
                onActivated: (index) => Theme.choice = choices[index]
                Layout.preferredWidth: 220
                // The selector itself is what assistive technology reads; its text is only drawn.
                contentItem: Label {
                    textFormat: Text.PlainText
                    leftPadding: 12
                    rightPadding: themeBox.indicator ? themeBox.indicator.width : 0
                    text: themeBox.displayText
                    font: themeBox.font
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                delegate: ItemDelegate {
                    id: themeRow
                    required property int index
                    required property string modelData
                    width: ListView.view ? ListView.view.width : implicitWidth
                    text: modelData
                    highlighted: themeBox.highlightedIndex === index
                    font.weight: themeBox.currentIndex === index ? Font.DemiBold : Font.Normal
                    contentItem: Label {
                        text: themeRow.text
                        textFormat: Text.PlainText
                        font: themeRow.font
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            SectionHeader { text: Strings.get("UpdatesHeader") }
            Switch {
                objectName: "BackgroundUpdateToggle"
                text: Strings.get("BackgroundUpdateToggle")
                Accessible.name: text
                checked: view.page.backgroundUpdateEnabled
                onToggled: view.page.backgroundUpdateEnabled = checked
                Layout.fillWidth: true
            }

            SectionHeader { text: Strings.get("CacheHeader") }
            Button {
                objectName: "ClearCacheButton"
                text: Strings.get("ClearCacheButton")
                Accessible.name: text
                onClicked: view.page.clearCache()
            }
            InlineNotice {
                objectName: "CacheNotice"
                text: view.page.cacheNotice
                Layout.fillWidth: true
            }

            SectionHeader { text: Strings.get("VersionHeader") }
            Label {
                textFormat: Text.PlainText
                objectName: "VersionTextBlock"
                text: view.page.versionText
                font.pixelSize: 15
                Layout.fillWidth: true
            }
        }
    }
}
