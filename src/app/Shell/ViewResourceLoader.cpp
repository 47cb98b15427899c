/*
 * Looks up interface texts in one process-wide table: a table set through SetViewTable wins, and
 * while that text is empty ResourceLoader's current table is used.
 */
#include "ViewResourceLoader.h"

#include "Platform/ResourceLoader.h"

namespace Velmora::Shell {

using namespace Velmora::Platform;

namespace {

QString g_table;

} // namespace

QString ViewResourceLoader::GetString(const QString& key) const
{
    return ResourceLoader::GetStringForLanguage(key, ViewTable());
}

void ViewResourceLoader::SetViewTable(const QString& table)
{
    g_table = table;
}

QString ViewResourceLoader::ViewTable()
{
    return g_table.isEmpty() ? ResourceLoader::CurrentTable() : g_table;
}

} // namespace Velmora::Shell
