// Argument lists for creating and changing widgets: resource names with
// their values, grown as needed, instead of fixed arrays counted by hand.
#pragma once

#include <vector>

#include <X11/Intrinsic.h>

class ResourceArgs {
public:
    ResourceArgs() = default;
    ResourceArgs(const Arg* args, Cardinal n) : args_(args, args + n) {}

    template <typename T>
    ResourceArgs& add(const char* name, T value)
    {
        Arg a;
        XtSetArg(a, const_cast<String>(name), (XtArgVal)value);
        args_.push_back(a);
        return *this;
    }

    Arg* data() { return args_.data(); }
    Cardinal size() const { return static_cast<Cardinal>(args_.size()); }

private:
    std::vector<Arg> args_;
};
