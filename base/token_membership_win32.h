#pragma once

#include <optional>

// Whether the process token holds the Administrators group (enabled, as
// CheckTokenMembership counts it). Empty when the platform cannot say.
std::optional<bool> TokenHoldsAdministratorsGroup();
