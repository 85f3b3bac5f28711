#include "processor/SafeXml.h"

#include <glib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace Dorrik
{

namespace
{
    // Host state is the root and one level of PARAM children, a patch file the
    // root and its param children.
    constexpr int maxDepth = 32;

    // Ours have five attributes at most. The framework's element looks each new
    // one up along a list, so that a megabyte of them would take half a minute.
    constexpr int maxAttributes = 256;

    // Ours have about 125 elements and 250 attributes. The framework's tree
    // takes about a microsecond and a few hundred bytes for each, so that the
    // 16 MB a host state may hold in empty elements would take seconds and a
    // gigabyte.
    constexpr int maxElements = 1 << 16;
    constexpr int maxAttributesInAll = 1 << 17;

    // Entities and character references are expanded; white space and line
    // ends in attribute values stay as written, as the framework reads them.
    // A DTD and processing instructions become nodes, to be refused; comments,
    // CDATA sections and DTD entities are skipped unread.
    constexpr unsigned parseOptions = pugi::parse_escapes | pugi::parse_doctype | pugi::parse_pi | pugi::parse_declaration;

    // The parser passes bytes through as they are and writes a character
    // reference of any number: each byte that does not start a well-formed
    // UTF-8 sequence becomes U+FFFD, which the framework's strings require.
    juce::String wellFormed (const char* utf8)
    {
        if (g_utf8_validate (utf8, -1, nullptr))
            return juce::String::fromUTF8 (utf8);

        auto* repaired = g_utf8_make_valid (utf8, -1);
        const auto text = juce::String::fromUTF8 (repaired);
        g_free (repaired);
        return text;
    }

    // The element's attributes, counted up to one more than maxAttributes.
    int attributesOf (const pugi::xml_node& node)
    {
        int count = 0;
        for (auto attribute = node.first_attribute(); attribute && count <= maxAttributes; attribute = attribute.next_attribute())
            ++count;
        return count;
    }

    // A DTD, a processing instruction after the document's first node, an
    // element nested too deeply or with too many attributes, or too many
    // elements or attributes in all. The parser walks its tree without recursion.
    struct Refusal : pugi::xml_tree_walker
    {
        bool found = false;
        int elements = 0, attributes = 0;

        bool tooMany (const pugi::xml_node& node)
        {
            const auto own = attributesOf (node);
            attributes += own;
            return own > maxAttributes || ++elements > maxElements || attributes > maxAttributesInAll;
        }

        bool for_each (pugi::xml_node& node) override
        {
            const auto type = node.type();
            found = type == pugi::node_doctype
                    || ((type == pugi::node_pi || type == pugi::node_declaration) && node != node.root().first_child())
                    || (type == pugi::node_element && (depth() >= maxDepth || tooMany (node))); // the root at depth 0
            return ! found;
        }
    };

    std::unique_ptr<juce::XmlElement> toElement (pugi::xml_node root)
    {
        auto result = std::make_unique<juce::XmlElement> (wellFormed (root.name()));
        std::vector<std::pair<pugi::xml_node, juce::XmlElement*>> pending { { root, result.get() } };

        while (! pending.empty())
        {
            const auto [node, element] = pending.back();
            pending.pop_back();

            for (const auto& attribute : node.attributes())
            {
                const auto name = wellFormed (attribute.name());
                if (! element->hasAttribute (name))
                    element->setAttribute (name, wellFormed (attribute.value()));
            }

            // Last child first: prepending takes no walk along the list.
            for (auto child = node.last_child(); child; child = child.previous_sibling())
            {
                if (child.type() != pugi::node_element)
                    continue;

                auto* copy = new juce::XmlElement (wellFormed (child.name()));
                element->prependChildElement (copy);
                pending.emplace_back (child, copy);
            }
        }
        return result;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* utf8, size_t size)
{
    if (utf8 == nullptr)
        return {};

    if (const auto* zero = std::memchr (utf8, 0, size))
        size = (size_t) (static_cast<const char*> (zero) - static_cast<const char*> (utf8));

    // An element is at most a start and an end tag: a text of many more "<"
    // is refused before the parser builds a node for each.
    const auto* text = static_cast<const char*> (utf8);
    if (std::count (text, text + size, '<') > 2 * (maxElements + 1))
        return {};

    pugi::xml_document document;
    if (! document.load_buffer (utf8, size, parseOptions, pugi::encoding_utf8))
        return {};

    Refusal refusal;
    document.traverse (refusal);
    const auto root = document.document_element();
    if (refusal.found || ! root)
        return {};

    return toElement (root);
}

} // namespace Dorrik
