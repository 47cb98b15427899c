#pragma once

#include <QString>

namespace Velmora {

// One catalog category as the lists show it.
struct CategoryData
{
    QString Id;        // running number within one list, as decimal text
    QString Key;       // lower-case key of the vocabulary, or "other"
    QString Name;      // display name
    QString IconGlyph; // one private-use character of the symbol font

    // The text form of a category is its display name.
    QString ToString() const { return Name; }
};

} // namespace Velmora
