// Registration of class objects as a local server does it, and creation through them.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com/ClassObjects.h"
#include "platform/com/ComPtr.h"

namespace platform::com {
namespace {

constexpr Guid kClass{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
// Differs from kClass only in the last eight bytes, so a lookup that compared just the leading
// fields would mix the two up.
constexpr Guid kOtherClass{0x11111111, 0x2222, 0x3333, {9, 9, 9, 9, 9, 9, 9, 9}};

// An object that only counts references.
class Thing final : public IUnknown {
  public:
    HRESULT QueryInterface(const Guid& iid, void** object) override {
        *object = iid == IID_IUnknown ? this : nullptr;
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        std::uint32_t left = --count;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    // Starts at 1, the reference that belongs to whoever created the object.
    std::atomic<std::uint32_t> count{1};
};

// Lives inside the fixture, so Release only counts and never deletes. With the starting count of
// 1, anything above it is a reference that ClassObjects holds or a caller has been given.
class Factory final : public IClassFactory {
  public:
    HRESULT QueryInterface(const Guid& iid, void** object) override {
        *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override { return --count; }
    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) override {
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        ++made;
        Thing* thing = new Thing;
        // On success the count goes to 2 and the Release below brings it to 1, the caller's own.
        // On failure the same Release brings it to 0 and frees the object.
        HRESULT result = thing->QueryInterface(iid, object);
        thing->Release();
        return result;
    }
    HRESULT LockServer(bool) override { return S_OK; }
    std::atomic<std::uint32_t> count{1};
    int made = 0;
};

class ClassObjectsTest : public ::testing::Test {
  protected:
    // Runs before the fixture's members are destroyed, so the factory still exists while
    // ClassObjects is reset, and one test's registrations do not reach the next.
    void TearDown() override { ClassObjects::ResetForTests(); }
    Factory factory;
};

TEST_F(ClassObjectsTest, MultipleUseServesEveryCreationUntilRevoked) {
    std::uint32_t cookie = 0;
    ASSERT_EQ(ClassObjects::Register(kClass, &factory, ClassUse::MultipleUse, &cookie), S_OK);
    // The fixture's own reference plus the one taken by the registration.
    EXPECT_EQ(factory.count, 2u);
    for (int i = 0; i < 2; ++i) {
        ComPtr<IUnknown> made;
        EXPECT_EQ(ClassObjects::CreateInstance(kClass, nullptr, IID_IUnknown, made.Out()), S_OK);
        EXPECT_TRUE(made);
    }
    EXPECT_EQ(factory.made, 2);
    ComPtr<IUnknown> none;
    EXPECT_EQ(ClassObjects::CreateInstance(kOtherClass, nullptr, IID_IUnknown, none.Out()),
              REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(none);

    // Revoking must give the factory's reference back, and a cookie works only once: the second
    // attempt reports an unregistered object.
    EXPECT_EQ(ClassObjects::Revoke(cookie), S_OK);
    EXPECT_EQ(factory.count, 1u);
    EXPECT_FALSE(ClassObjects::IsRegistered(kClass));
    EXPECT_EQ(ClassObjects::Revoke(cookie), CO_E_OBJNOTREG);
}

// The first object is still held when the second creation is tried. The refusal carries the same
// code as a class that was never registered.
TEST_F(ClassObjectsTest, SingleUseServesOneCreation) {
    std::uint32_t cookie = 0;
    ASSERT_EQ(ClassObjects::Register(kClass, &factory, ClassUse::SingleUse, &cookie), S_OK);
    ComPtr<IUnknown> first;
    ComPtr<IUnknown> second;
    EXPECT_EQ(ClassObjects::CreateInstance(kClass, nullptr, IID_IUnknown, first.Out()), S_OK);
    EXPECT_EQ(ClassObjects::CreateInstance(kClass, nullptr, IID_IUnknown, second.Out()), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassObjectsTest, ClassObjectAnswersItsInterfaces) {
    std::uint32_t cookie = 0;
    ASSERT_EQ(ClassObjects::Register(kClass, &factory, ClassUse::MultipleUse, &cookie), S_OK);
    ComPtr<IClassFactory> object;
    EXPECT_EQ(ClassObjects::GetClassObject(kClass, IID_IClassFactory, object.Out()), S_OK);
    // The caller gets the registered factory itself, not a wrapper around it.
    EXPECT_EQ(object.Get(), &factory);
    ComPtr<IUnknown> wrong;
    // A class id serves as an interface id the factory does not know. The class is found, so the
    // factory's own E_NOINTERFACE must come through rather than the code for an unregistered
    // class.
    EXPECT_EQ(ClassObjects::GetClassObject(kClass, kOtherClass, wrong.Out()), E_NOINTERFACE);
    EXPECT_EQ(ClassObjects::Register(kClass, nullptr, ClassUse::MultipleUse, &cookie), E_INVALIDARG);
}

}  // namespace
}  // namespace platform::com
