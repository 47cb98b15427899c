/*
 * Implements the element state objects and the list models behind them. Most setters store a value
 * and raise the change signal only when the value really changes, so a view that writes back what
 * it just read raises nothing. ItemsModel turns a list of mixed records into a few named roles by
 * checking each record's stored type. ListElement holds one items source at a time: either an
 * ItemsModel it made and owns, or a model it only borrows. Changing the source always clears the
 * selection. SelectorElement keeps labels and values paired by index, and selects an entry by
 * index or by value.
 */
#include "Elements.h"

#include "DataModel/CategoryData.h"
#include "Models/AppItem.h"
#include "Models/Repository.h"
#include "Models/UpdateableApp.h"
#include "NavigationItem.h"
#include "Services/Catalog/DataService.h"
#include "Platform/ShownText.h"
#include "Services/Catalog/RepositoryCollection.h"
#include "Shell/ViewResourceLoader.h"
#include "Lists/AppListModel.h"

namespace Velmora::Platform {

Element::Element(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

void Element::SetIsVisible(bool visible)
{
    // An unchanged value returns before the signal. A two-way binding that writes the same value
    // back therefore ends here instead of looping.
    if (_isVisible == visible)
        return;
    _isVisible = visible;
    Q_EMIT IsVisibleChanged();
}

void Element::SetIsEnabled(bool enabled)
{
    if (_isEnabled == enabled)
        return;
    _isEnabled = enabled;
    Q_EMIT IsEnabledChanged();
}

void TextElement::SetText(const QString& text)
{
    if (_text == text)
        return;
    _text = text;
    Q_EMIT TextChanged();
}

void RingElement::SetIsActive(bool active)
{
    if (_isActive == active)
        return;
    _isActive = active;
    Q_EMIT IsActiveChanged();
}

void ToggleElement::SetIsChecked(bool checked)
{
    if (_isChecked == checked)
        return;
    _isChecked = checked;
    // Toggled is the notify signal of isChecked. It fires for the page's changes and the user's
    // alike, but only when the check mark really flips.
    Q_EMIT Toggled();
}

void ImageElement::SetSource(const QString& source)
{
    if (_source == source)
        return;
    _source = source;
    Q_EMIT SourceChanged();
}

void ProgressBarElement::SetIsIndeterminate(bool indeterminate)
{
    if (_isIndeterminate == indeterminate)
        return;
    _isIndeterminate = indeterminate;
    Q_EMIT IsIndeterminateChanged();
}

void ProgressBarElement::SetValue(double value)
{
    // This is an exact comparison: 50.0 followed by 50.0 emits nothing, while 50.0 followed by
    // 50.01 emits ValueChanged.
    if (_value == value)
        return;
    _value = value;
    Q_EMIT ValueChanged();
}

void RichTextElement::SetParagraphs(QVariantList paragraphs, QString plainText)
{
    // There is no equality check here, so every call raises ParagraphsChanged, even with the same
    // paragraphs. The plain text shares that signal.
    _paragraphs = std::move(paragraphs);
    _plainText = std::move(plainText);
    Q_EMIT ParagraphsChanged();
}

void RichTextElement::SetMaxLines(int lines)
{
    // The default is Unlimited, so a block shows every line until a page sets a limit.
    if (_maxLines == lines)
        return;
    _maxLines = lines;
    Q_EMIT MaxLinesChanged();
}

void SplitViewElement::SetIsPaneOpen(bool open)
{
    if (_isPaneOpen == open)
        return;
    _isPaneOpen = open;
    Q_EMIT IsPaneOpenChanged();
}

// ---- ItemsModel

ItemsModel::ItemsModel(QVariantList items, QObject* parent) : QAbstractListModel(parent), _items(std::move(items))
{
}

int ItemsModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat list: a valid parent means a child level, and children have no rows.
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const
{
    // The texts are shown cut to a readable length; the records keep them whole.
    const QVariant value = RecordData(index, role);
    // Only text values are shortened. Pointers, glyphs and invalid results pass through unchanged.
    if (value.metaType() != QMetaType::fromType<QString>())
        return value;
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
    case TertiaryTextRole:
    // The repository name is shortened with the same rule as the app name.
    case RepositoryRole: return ShownText::Name(value.toString());
    case SecondaryTextRole: return ShownText::Summary(value.toString());
    default: return value;
    }
}

QVariant ItemsModel::RecordData(const QModelIndex& index, int role) const
{
    // Rows out of range and indices from another model are rejected, giving an invalid QVariant,
    // so views read an empty role.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariant& item = _items.at(index.row());
    // The branch is chosen by the record's stored type. A record that matches none of the known
    // types falls to the plain-text case at the end.
    if (item.metaType() == QMetaType::fromType<AppItemPtr>()) {
        const AppItemPtr app = item.value<AppItemPtr>();
        // A null app pointer shows as a row with every role empty.
        if (!app)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case TextRole:
            return app->Name;
        case SecondaryTextRole:
            // When the summary is empty, the description stands in as the detail text.
            return app->Summary.isEmpty() ? app->Description : app->Summary;
        case TertiaryTextRole:
            return app->Publisher;
        case ImageRole:
            return app->Icon;
        case RepositoryRole:
            return RepositoryName(app->BaseUrl);
        default:
            return {};
        }
    }
    if (item.metaType() == QMetaType::fromType<CategoryData>()) {
        const CategoryData category = item.value<CategoryData>();
        switch (role) {
        case Qt::DisplayRole:
        case TextRole:
            return category.ToString();
        case GlyphRole:
            return category.IconGlyph;
        default:
            return {};
        }
    }
    if (item.metaType() == QMetaType::fromType<NavigationItem>()) {
        const NavigationItem entry = item.value<NavigationItem>();
        switch (role) {
        case Qt::DisplayRole:
        case TextRole:
            return entry.Name;
        case GlyphRole:
            return entry.IconGlyph;
        default:
            return {};
        }
    }
    if (item.metaType() == QMetaType::fromType<RepositoryPtr>()) {
        const RepositoryPtr repository = item.value<RepositoryPtr>();
        if (!repository)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case TextRole:
            return repository->Name;
        case SecondaryTextRole:
            return repository->Url;
        default:
            return {};
        }
    }
    if (item.metaType() == QMetaType::fromType<AppVersionInfo>()) {
        if (role == Qt::DisplayRole || role == TextRole)
            return item.value<AppVersionInfo>().Version;
        return {};
    }
    if (item.metaType() == QMetaType::fromType<UpdateableApp>()) {
        const UpdateableApp update = item.value<UpdateableApp>();
        switch (role) {
        case Qt::DisplayRole:
        case TextRole:
            return update.Name;
        case SecondaryTextRole:
            return update.VersionProgress();
        case ImageRole:
            return update.Icon;
        default:
            return {};
        }
    }
    if (item.metaType() == QMetaType::fromType<TrackedApp>()) {
        const TrackedApp app = item.value<TrackedApp>();
        switch (role) {
        case Qt::DisplayRole:
        case TextRole:
            return app.Name;
        case SecondaryTextRole: {
            // The fixed label, in the English interface in English.
            const QString label = ViewResourceLoader().GetString("InstalledVersionLabel");
            // The resource string is joined straight to the version, with no separator added here.
            // When the lookup gives an empty string, the record's own InstalledVersionText is used
            // instead.
            return label.isEmpty() ? app.InstalledVersionText() : label + app.InstalledVersion;
        }
        case ImageRole:
            return app.Icon;
        default:
            return {};
        }
    }
    // Plain texts (capabilities, screenshot addresses): the text is the name and the image.
    if (role == Qt::DisplayRole || role == TextRole || role == ImageRole)
        return item.toString();
    // A plain value has no detail, publisher, glyph or repository.
    return {};
}

QHash<int, QByteArray> ItemsModel::roleNames() const
{
    // Overriding the role names replaces Qt's defaults, so delegates see only these six names.
    // Qt::DisplayRole has no name here, so views read "name".
    return {{TextRole, "name"}, {SecondaryTextRole, "detail"}, {TertiaryTextRole, "publisher"},
            {ImageRole, "image"}, {GlyphRole, "glyph"}, {RepositoryRole, "repository"}};
}

// ---- ListElement

void ListElement::SetItems(const QVariantList& items)
{
    // The new model is parented to this element and owned by it. Every call makes a fresh model,
    // so the source is always replaced and the selection cleared.
    Replace(new ItemsModel(items, this), true);
}

void ListElement::SetItemsSource(QAbstractItemModel* model)
{
    // A borrowed model is never deleted here. The QPointer turns null if its owner destroys it.
    Replace(model, false);
}

void ListElement::ClearItemsSource()
{
    Replace(nullptr, false);
}

void ListElement::Replace(QAbstractItemModel* model, bool owned)
{
    // Setting the same model again keeps both the selection and the current source.
    if (_source == model)
        return;
    QAbstractItemModel* old = _source;
    const bool oldOwned = _owned;
    _source = model;
    _owned = owned;
    // A new items source starts without a selection.
    SetSelectedIndex(-1);
    Q_EMIT ItemsSourceChanged();
    // The view may still be reading the old model while it switches: release it once the event loop runs.
    if (old && oldOwned)
        old->deleteLater();
}

int ListElement::Count() const
{
    // A destroyed borrowed model reads as null through the QPointer, so the count drops to 0.
    return _source ? _source->rowCount() : 0;
}

QVariant ListElement::ItemAt(int index) const
{
    if (!_source || index < 0 || index >= _source->rowCount())
        return {};
    // An ItemsModel returns the original record and a RepositoryCollection returns its entry. Any
    // other model gives only the display text of column 0.
    if (auto* items = qobject_cast<const ItemsModel*>(_source.data()))
        return items->Items().at(index);
    if (auto* repositories = qobject_cast<const RepositoryCollection*>(_source.data()))
        return QVariant::fromValue(repositories->At(index));
    return _source->data(_source->index(index, 0), Qt::DisplayRole);
}

QVariantList ListElement::Items() const
{
    // Borrowed models give an empty list here, even when they have rows.
    if (auto* items = qobject_cast<const ItemsModel*>(_source.data()))
        return items->Items();
    return {};
}

void ListElement::SetSelectedIndex(int index)
{
    // Any index outside the current rows becomes -1. With 3 rows, index 5 becomes -1 and emits
    // only if a row was selected before.
    if (index < -1 || index >= Count())
        index = -1;
    if (_selectedIndex == index)
        return;
    _selectedIndex = index;
    Q_EMIT SelectionChanged();
}

// ---- SelectorElement

SelectorElement::SelectorElement(const QString& name, QList<Entry> entries, QObject* parent)
    : Element(name, parent), _entries(std::move(entries))
{
}

QStringList SelectorElement::Labels() const
{
    QStringList labels;
    // The labels follow entry order, so a label's position is the index SetSelectedIndex takes.
    for (const Entry& entry : _entries)
        labels << entry.Label;
    return labels;
}

void SelectorElement::SetSelectedIndex(int index)
{
    if (index < -1 || index >= _entries.size())
        index = -1;
    if (_selectedIndex == index)
        return;
    _selectedIndex = index;
    Q_EMIT SelectionChanged();
}

QVariant SelectorElement::SelectedValue() const
{
    // Index -1 is the only unselected state that SetSelectedIndex allows, so any index of 0 or
    // more is a valid entry here.
    return _selectedIndex >= 0 ? _entries.at(_selectedIndex).Value : QVariant();
}

void SelectorElement::SetSelectedValue(const QVariant& value)
{
    // QVariant equality decides the match. When two entries carry the same value, the first one is
    // selected.
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries.at(i).Value == value) {
            SetSelectedIndex(int(i));
            return;
        }
    }
    // A value that no entry carries clears the selection rather than keeping the old one.
    SetSelectedIndex(-1);
}

} // namespace Velmora::Platform
