// The print path's last safeguard for control characters.
#include "printpath/common/visible.h"

#include "runtime/visible.h"

namespace printpath {

std::string visible(const char* data, size_t len)
{
    return MakeVisible(data, len, VisibleForm::Hex, "\n");
}

std::string visible(const std::string& text)
{
    return visible(text.data(), text.size());
}

}  // namespace printpath
