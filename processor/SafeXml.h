#pragma once

// XML that comes from outside the program (host state, patch files), read by
// a parser that keeps no call stack per level of nesting, so that no text can
// crash or hang the reader.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace Dorrik
{

// The document element of UTF-8 XML text, or nullptr when the text does not
// parse or is refused: a document with a DTD, with a processing instruction
// after its start, nested more deeply than anything we write, with an element
// of hundreds of attributes where ours have a few, or with tens of thousands
// of elements or attributes where ours have a few hundred. Elements
// and attributes come in document order; an attribute given twice keeps its
// first value; text, comments and CDATA sections are left out. Bytes that are
// not well-formed UTF-8 become U+FFFD; the text ends at its first zero byte.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* utf8, size_t size);

} // namespace Dorrik
