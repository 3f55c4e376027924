// Queue and device names checked once into a StoreName.
#include "engine/store_name.h"

#include "engine/printcap.h"

std::optional<StoreName> StoreName::checked(const char* name)
{
    if (!checkStoreName(name))
        return std::nullopt;
    return StoreName(name);
}

std::optional<StoreName> StoreName::tested(const char* name)
{
    if (!isStoreName(name))
        return std::nullopt;
    return StoreName(name);
}
