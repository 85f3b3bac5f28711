#pragma once

// XML that comes from outside the program (host state, patch files), parsed so
// that no text can crash or hang the framework's parser.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace Dorrik
{

// The document element of UTF-8 XML text, or nullptr when the text does not
// parse or is refused: a document with a DTD, with a processing instruction
// after its start, or nested more deeply than anything we write. The
// framework's parser expands DTD entities and descends into elements
// recursively without a limit, and loops for ever on a processing instruction
// followed by text inside an element. Bytes that are not well-formed UTF-8
// become U+FFFD; the text ends at its first zero byte.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* utf8, size_t size);

} // namespace Dorrik
