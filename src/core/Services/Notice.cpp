/*
 * Builds a dialog's notice from resource strings.
 */
#include "Services/Notice.h"

#include "Platform/ResourceLoader.h"

namespace Velmora {

Notice Notice::FromResource(const QString& title, const QString& contentKey, const QString& detail,
                            const QString& separator)
{
    using Platform::ResourceLoader;
    Notice notice;
    notice.Title = title;
    notice.Text = ResourceLoader::GetString(contentKey);
    // A null detail adds nothing, while an empty non-null detail still appends the separator.
    if (!detail.isNull())
        notice.Text += separator + detail;
    notice.PrimaryButton = ResourceLoader::GetString(QStringLiteral("OkButton"));
    return notice;
}

} // namespace Velmora
