/*
 * Checks the registry that finds a socket's shared status by descriptor or by socket object, and
 * the reference-counted pointer it hands out. A stream enters itself without a status, gains one
 * when it adopts a descriptor, and marks it closed later, so a holder of the pointer sees the
 * change even after the stream is gone. The registry is one instance for the process, so entries
 * made by hand are erased again.
 */
#include <gtest/gtest.h>

#include "infra/base/PrintLog.h"
#include "infra/net/CSockManager.h"
#include "infra/net/CSockStream.h"

using namespace General::NetFramework;

TEST(CSockManagerTest, DuplicateInsertKeepsTheSecondPointer) {
    General::Infra::setPrintLogLevel(0);
    CSockManager& manager = CSockManager::instance();
    CSockManager::StatusPtr first(new CSocketStatus(9001, true));
    CSockManager::StatusPtr second(new CSocketStatus(9001, true));
    manager.insertValueByFD(9001, first);
    manager.insertValueByFD(9001, second);
    CSockManager::StatusPtr found;
    ASSERT_EQ(manager.findValueByFD(9001, found), 0);
    EXPECT_EQ(found.get(), second.get());
    // A count of 1 proves that the registry let go of the first status when the second replaced
    // it.
    EXPECT_EQ(first.use_count(), 1);
    manager.eraseValueByFD(9001);
    EXPECT_EQ(manager.findValueByFD(9001, found), -1);
}

TEST(CSockManagerTest, SocketObjectsEnterEmptyAndStatusFollowsTheDescriptor) {
    General::Infra::setPrintLogLevel(0);
    CSockManager& manager = CSockManager::instance();
    CSockManager::StatusPtr found;
    {
        CSockStream stream;
        EXPECT_EQ(manager.findValueBySock(&stream, found), -1);  // entered with an empty pointer
        CSock plain;
        EXPECT_EQ(manager.findValueBySock(&plain, found), -1);  // never entered
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ASSERT_EQ(stream.Attach(fds[0]), 0);
        ASSERT_EQ(manager.findValueBySock(&stream, found), 0);
        EXPECT_TRUE(found->open);
        // The refused descriptor still belongs to the test, which therefore closes it itself.
        EXPECT_EQ(stream.Attach(fds[1]), -1);  // already holds a descriptor
        EXPECT_EQ(stream.GetHandle(), fds[0]);
        EXPECT_EQ(stream.Close(), 0);
        // The pointer fetched before Close shares the status object, so it shows the closed state
        // without another lookup.
        EXPECT_FALSE(found->open);
        ::close(fds[1]);
    }
    EXPECT_FALSE(found->open);
}

TEST(TSharedPtrTest, CountsAndDisposesOnce) {
    struct Probe {
        int* resets;
        // The smart pointer calls this on its object when the last reference goes, which lets the
        // test count disposals.
        void reset() { ++*resets; }
    };
    int resets = 0;
    {
        General::Memory::TSharedPtr<Probe> a(new Probe{&resets});
        General::Memory::TSharedPtr<Probe> b(a);
        EXPECT_EQ(a.use_count(), 2);
        // Both already share one object, so the assignment must leave the count at 2.
        b = a;
        EXPECT_EQ(a.use_count(), 2);
        b.reset();
        EXPECT_EQ(a.use_count(), 1);
    }
    EXPECT_EQ(resets, 1);
}
