/*
 * Counts references to component objects and tallies the live ones by class name. An object starts
 * under the empty name, moves to its run-time name when first marked in use, and is taken off the
 * name its record holds when destroyed.
 */
#include "infra/tools/component/IUnknown.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <typeinfo>

#include "infra/base/CGuard.h"

namespace General::Component {

namespace {

struct LiveObjectTable {
    Infra::CMutex mutex;
    std::map<std::string, int> counts;
};

// Never deleted, so objects destroyed during process exit can still be counted.
LiveObjectTable& liveObjects() {
    static LiveObjectTable* table = new LiveObjectTable();
    return *table;
}

// A new name starts at 0, and names that fall to 0 are erased, so the table holds only classes
// with live objects.
void countObject(const std::string& className, int delta) {
    LiveObjectTable& table = liveObjects();
    Infra::CGuard hold(table.mutex);
    int& count = table.counts[className];
    count += delta;
    if (count <= 0) {
        table.counts.erase(className);
    }
}

// The demangled text is allocated with malloc and must be freed; if demangling fails, the raw type
// name is used.
std::string runtimeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

}  // namespace

// The final class is not known inside a base constructor, hence the empty name.
IUnknown::IUnknown() : m_object(new ObjectRecord()) {
    countObject("", 1);
}

IUnknown::~IUnknown() {
    m_object->mutex.enter();
    std::string name = m_object->className;
    m_object->mutex.leave();
    countObject(name, -1);
    delete m_object;
}

int IUnknown::addRef() {
    return m_object->refCount.increment();
}

// The count is kept in a local because the object may be gone after destroy.
int IUnknown::release() {
    int count = m_object->refCount.decrement();
    if (count == 0) {
        destroy();
    }
    return count;
}

bool IUnknown::markUsing() {
    bool previous = m_object->inUse.exchange(true);
    // The exchange lets one caller alone do the move, even when threads race.
    if (m_object->classRecorded.exchange(true)) {
        return previous;
    }
    std::string name = runtimeName(typeid(*this));
    m_object->mutex.enter();
    m_object->className = name;
    m_object->mutex.leave();
    countObject("", -1);
    countObject(name, 1);
    return previous;
}

int IUnknown::liveObjectCount(const std::string& className) {
    LiveObjectTable& table = liveObjects();
    Infra::CGuard hold(table.mutex);
    auto found = table.counts.find(className);
    return found == table.counts.end() ? 0 : found->second;
}

}  // namespace General::Component
