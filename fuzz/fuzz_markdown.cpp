// Renders an application's Markdown description and writes the result as JSON.

#include "FuzzSupport.h"

#include "Platform/Json.h"
#include "Services/Markdown/MarkdownRenderer.h"
#include "Services/Markdown/RichText.h"

VELMORA_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Velmora;
    RichText::RichTextDocument document;
    MarkdownRenderer::Render(document, VelmoraFuzz::Text(data, size));
    const QByteArray json = RichText::ToJson(document);
    // What the renderer writes must read back as JSON.
    if (!Json::TryParse(json))
        __builtin_trap();
    return 0;
}
