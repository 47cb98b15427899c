#pragma once

#include <QString>
#include <QStringList>

namespace Velmora::Text {

// Composite formatting of an interface text: "{0}", "{1}", ... stand for the arguments, "{{" and "}}" for literal
// braces. A placeholder may carry an alignment ("{0,10}" pads on the left, "{0,-10}" on the right) and a format
// after a colon, which texts ignore. Throws Error when the pattern is malformed (a lone brace, a placeholder that
// is not closed or names no argument).
QString FormatComposite(const QString& pattern, const QStringList& arguments);

} // namespace Velmora::Text
