/*
 * Collects the arguments of one listener call and hands them over as one array. Each adder starts
 * from a zeroed record, stores the value's bytes or a text pointer in its 64-bit field, and
 * returns the object, so chained calls set the argument order. Invoke only lends the records,
 * which stay here until destruction.
 */
#include "adaptor/ListenerArguments.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Tilebridge {

ListenerArguments::~ListenerArguments() {
    for (const PageListenerArg& arg : args_) {
        // The type is asked first because an Int of 7 also has a value other than 0, yet owns no
        // block.
        if (arg.type == kText && arg.value != 0) {
            std::free(reinterpret_cast<void*>(static_cast<std::intptr_t>(arg.value)));
        }
    }
}

ListenerArguments& ListenerArguments::Int(int value) {
    PageListenerArg arg{};
    const int32_t number = value;
    std::memcpy(&arg.value, &number, sizeof(number));
    arg.type = kInt;
    args_.push_back(arg);
    return *this;
}

ListenerArguments& ListenerArguments::Double(double value) {
    PageListenerArg arg{};
    std::memcpy(&arg.value, &value, sizeof(value));
    arg.type = kDouble;
    args_.push_back(arg);
    return *this;
}

ListenerArguments& ListenerArguments::Bool(bool value) {
    PageListenerArg arg{};
    const unsigned char byte = value ? 1 : 0;
    std::memcpy(&arg.value, &byte, sizeof(byte));
    arg.type = kBool;
    args_.push_back(arg);
    return *this;
}

ListenerArguments& ListenerArguments::Text(const std::string& value) {
    PageListenerArg arg{};
    arg.type = kText;
    if (!value.empty()) {
        // The record is reserved first, so the block is owned by the array even if growing fails.
        args_.reserve(args_.size() + 1);
        // The extra byte keeps the terminator: "abc" takes 4 bytes. If malloc fails, the value
        // stays 0 and goes out as null.
        char* block = static_cast<char*>(std::malloc(value.size() + 1));
        if (block != nullptr) {
            std::memcpy(block, value.c_str(), value.size() + 1);
            arg.value = static_cast<int64_t>(reinterpret_cast<std::intptr_t>(block));
        }
    }
    args_.push_back(arg);
    return *this;
}

void ListenerArguments::Invoke(const ComponentContext& context, const char* name) {
    if (context.InvokePageListener.empty()) {
        return;
    }
    context.InvokePageListener(name, args_.empty() ? nullptr : args_.data(), Count());
}

}  // namespace Tilebridge
