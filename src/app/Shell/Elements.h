#pragma once

// State objects of the named interface elements. A page view-model holds one object per element it uses and
// changes the element through it (LoadingRing->SetIsActive(true)); the QML view binds to the object's properties
// and writes back what the user changes. Each change of a text, a check mark or a selection raises the element's
// change signal, whether the user or the page made it, as the controls of the interface do.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Platform {

class Element : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(bool isEnabled READ IsEnabled WRITE SetIsEnabled NOTIFY IsEnabledChanged)
public:
    explicit Element(const QString& name, QObject* parent = nullptr);

    bool IsVisible() const noexcept { return _isVisible; }
    void SetIsVisible(bool visible);
    bool IsEnabled() const noexcept { return _isEnabled; }
    void SetIsEnabled(bool enabled);

Q_SIGNALS:
    void IsVisibleChanged();
    void IsEnabledChanged();

private:
    bool _isVisible = true;
    bool _isEnabled = true;
};

// A text block or a text box.
class TextElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY TextChanged)
public:
    using Element::Element;
    const QString& Text() const noexcept { return _text; }
    void SetText(const QString& text);

Q_SIGNALS:
    void TextChanged();

private:
    QString _text;
};

// A progress ring: spinning while active.
class RingElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isActive READ IsActive WRITE SetIsActive NOTIFY IsActiveChanged)
public:
    using Element::Element;
    bool IsActive() const noexcept { return _isActive; }
    void SetIsActive(bool active);

Q_SIGNALS:
    void IsActiveChanged();

private:
    bool _isActive = false;
};

// A check box or an on/off switch. Toggled follows every change of the check mark.
class ToggleElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isChecked READ IsChecked WRITE SetIsChecked NOTIFY Toggled)
public:
    using Element::Element;
    bool IsChecked() const noexcept { return _isChecked; }
    void SetIsChecked(bool checked);

Q_SIGNALS:
    void Toggled();

private:
    bool _isChecked = false;
};

// An image shown from an address.
class ImageElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString source READ Source WRITE SetSource NOTIFY SourceChanged)
public:
    using Element::Element;
    const QString& Source() const noexcept { return _source; }
    void SetSource(const QString& source);

Q_SIGNALS:
    void SourceChanged();

private:
    QString _source;
};

// A progress bar: a value from 0 to 100, or indeterminate (moving without a value).
class ProgressBarElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isIndeterminate READ IsIndeterminate WRITE SetIsIndeterminate NOTIFY IsIndeterminateChanged)
    Q_PROPERTY(double value READ Value WRITE SetValue NOTIFY ValueChanged)
public:
    using Element::Element;
    bool IsIndeterminate() const noexcept { return _isIndeterminate; }
    void SetIsIndeterminate(bool indeterminate);
    double Value() const noexcept { return _value; }
    void SetValue(double value);

Q_SIGNALS:
    void IsIndeterminateChanged();
    void ValueChanged();

private:
    bool _isIndeterminate = false;
    double _value = 0;
};

// A rich-text block: the paragraphs of a rich-text document, as the view draws them (see RichTextView), and the
// number of lines it shows at most.
class RichTextElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QVariantList paragraphs READ Paragraphs NOTIFY ParagraphsChanged)
    Q_PROPERTY(int maxLines READ MaxLines WRITE SetMaxLines NOTIFY MaxLinesChanged)
    Q_PROPERTY(QString plainText READ PlainText NOTIFY ParagraphsChanged)
public:
    using Element::Element;
    static constexpr int Unlimited = 2147483647;

    const QVariantList& Paragraphs() const noexcept { return _paragraphs; }
    // The text a reader hears: every paragraph's text, one paragraph a line.
    const QString& PlainText() const noexcept { return _plainText; }
    void SetParagraphs(QVariantList paragraphs, QString plainText);
    int MaxLines() const noexcept { return _maxLines; }
    void SetMaxLines(int lines);

Q_SIGNALS:
    void ParagraphsChanged();
    void MaxLinesChanged();

private:
    QVariantList _paragraphs;
    QString _plainText;
    int _maxLines = Unlimited;
};

// A split view whose pane opens over the content.
class SplitViewElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isPaneOpen READ IsPaneOpen WRITE SetIsPaneOpen NOTIFY IsPaneOpenChanged)
public:
    using Element::Element;
    bool IsPaneOpen() const noexcept { return _isPaneOpen; }
    void SetIsPaneOpen(bool open);

Q_SIGNALS:
    void IsPaneOpenChanged();

private:
    bool _isPaneOpen = false;
};

// The list model behind a list element that was given a list of records: AppItemPtr, CategoryData,
// NavigationItem, RepositoryPtr, AppVersionInfo, TrackedApp, UpdateableApp or plain text values, each shown
// through the same few roles.
class ItemsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { TextRole = Qt::UserRole + 1, SecondaryTextRole, TertiaryTextRole, ImageRole, GlyphRole, RepositoryRole };

    explicit ItemsModel(QVariantList items, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QVariantList& Items() const noexcept { return _items; }

private:
    QVariant RecordData(const QModelIndex& index, int role) const;
    QVariantList _items;
};

// A list (or a selector) with an items source and a selection. The items source is either a list of records
// (SetItems) or a live model that stays owned by someone else (SetItemsSource, for the repository registry).
class ListElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QAbstractItemModel* itemsSource READ ItemsSource NOTIFY ItemsSourceChanged)
    Q_PROPERTY(int count READ Count NOTIFY ItemsSourceChanged)
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY SelectionChanged)
public:
    using Element::Element;

    void SetItems(const QVariantList& items);
    template <typename T>
    void SetItems(const QList<T>& items)
    {
        QVariantList values;
        values.reserve(items.size());
        for (const T& item : items)
            values.append(QVariant::fromValue(item));
        SetItems(values);
    }
    void SetItemsSource(QAbstractItemModel* model);
    // No items source at all (an empty list, but not even an empty source).
    void ClearItemsSource();
    bool HasItemsSource() const noexcept { return _source != nullptr; }
    QAbstractItemModel* ItemsSource() const { return _source; }

    int Count() const;
    // The record at a row of the items source; an invalid QVariant for a row outside it.
    QVariant ItemAt(int index) const;
    // The records of a list given with SetItems (empty for a live model).
    QVariantList Items() const;

    int SelectedIndex() const noexcept { return _selectedIndex; }
    void SetSelectedIndex(int index);
    QVariant SelectedItem() const { return ItemAt(_selectedIndex); }

Q_SIGNALS:
    void ItemsSourceChanged();
    void SelectionChanged();

private:
    void Replace(QAbstractItemModel* model, bool owned);

    QPointer<QAbstractItemModel> _source;
    bool _owned = false;
    int _selectedIndex = -1;
};

// A selector whose entries carry a value (the tag) beside their label.
class SelectorElement : public Velmora::Platform::Element
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QStringList labels READ Labels CONSTANT)
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY SelectionChanged)
public:
    struct Entry
    {
        QString Label;
        QVariant Value;
    };

    SelectorElement(const QString& name, QList<Entry> entries, QObject* parent = nullptr);

    QStringList Labels() const;
    const QList<Entry>& Entries() const noexcept { return _entries; }
    int SelectedIndex() const noexcept { return _selectedIndex; }
    void SetSelectedIndex(int index);
    // The value of the selected entry; an invalid QVariant when nothing is selected.
    QVariant SelectedValue() const;
    // Selects the entry whose value equals `value`; nothing is selected when there is none.
    void SetSelectedValue(const QVariant& value);

Q_SIGNALS:
    void SelectionChanged();

private:
    QList<Entry> _entries;
    int _selectedIndex = -1;
};

} // namespace Velmora::Platform
