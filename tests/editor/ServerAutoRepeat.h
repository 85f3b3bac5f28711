#pragma once

// What the X server was asked about held keys on the framework's own
// connection to it.

#include <optional>

namespace PanelTest
{

// Whether the server reports a held key's auto-repeat as presses alone (no
// release until the real one) on the framework's connection; nothing when
// that cannot be asked.
std::optional<bool> serverReportsHeldKeysOnce();

} // namespace PanelTest
