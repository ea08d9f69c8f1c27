/*
 * Drives CSignal1 and SignalRegistry through small handler structs that write to a log, bump
 * counters, or connect and disconnect while an emit is running. The fixtures own the recorders,
 * the log and the signals, so the order of calls can be read from strings such as "A:1". The
 * reentrancy tests rest on use counts: a connected entry has one share for its connection and one
 * more for an emit that holds it, and its owner is let go when the last share goes. The later
 * tests reach signals by name through a registry and destroy signals and registries in either
 * order.
 */
#include "framework/CSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/LogWriter.h"
#include "framework/SignalRegistry.h"

namespace {

using Handler = fastdelegate::FastDelegate1<int>;

// Several recorders share one log, so its text shows who was called, with what value and in which
// order: a recorder named "A" given 1 appends "A:1".
struct Recorder {
    std::string name;
    std::vector<std::string>* log;
    void On(int value) { log->push_back(name + ":" + std::to_string(value)); }
};

// Counts its notifications; the signal deletes it when it lets go.
struct CountingOwner : Foundation::ISignal::IDestructor {
    explicit CountingOwner(int* notified, int* deleted) : notified(notified), deleted(deleted) {}
    ~CountingOwner() override { ++*deleted; }
    void Notify() override { ++*notified; }
    // Both counters live in the test, because the owner is already deleted when the test reads
    // them.
    int* notified;
    int* deleted;
};

class CSignalTest : public ::testing::Test {
  protected:
    // Builds a fresh delegate on every call. Connect and disconnect match by equality of object
    // and member function, so the delegate that was connected need not be kept.
    Handler Of(Recorder& r) { return Handler(&r, &Recorder::On); }

    std::vector<std::string> log;
    Recorder a{"A", &log};
    Recorder b{"B", &log};
    // Declared last and so destroyed first, while the recorders its delegates point to still
    // exist.
    Foundation::CSignal1<int> signal;
};

// The second connect finds an equal delegate and adds no share to the connection. One disconnect
// is therefore enough to bring the slot count to 0, and the emit of 2 leaves the log at one line.
TEST_F(CSignalTest, SameDelegateTwiceIsCalledOnceAndOneDisconnectRemovesIt) {
    signal.ConnectDelegate(Of(a));
    signal.ConnectDelegate(Of(a));
    signal.Emit(1);
    EXPECT_EQ(log, (std::vector<std::string>{"A:1"}));
    signal.DisconnectDelegate(Of(a));
    signal.Emit(2);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(signal.SlotCount(), 0u);
}

// The list goes from A, B to B, A: connecting A again keeps a single entry but gives it the last
// place, so B is logged first.
TEST_F(CSignalTest, ReconnectionMovesToTheEnd) {
    signal.ConnectDelegate(Of(a));
    signal.ConnectDelegate(Of(b));
    signal.ConnectDelegate(Of(a));
    signal.Emit(0);
    EXPECT_EQ(log, (std::vector<std::string>{"B:0", "A:0"}));
}

TEST_F(CSignalTest, ConnectThroughAnyAndEmptyAnyRaisesBadCast) {
    Foundation::Any handler(Of(a));
    EXPECT_TRUE(signal.Connect(&handler, nullptr));
    signal.Emit(5);
    EXPECT_EQ(log, (std::vector<std::string>{"A:5"}));
    Foundation::Any empty;
    // An Any that holds nothing cannot be cast to the handler type, and the signal lets the
    // exception out. The registry answers false for the same input, as
    // EmptyHandlerIsRefusedAtTheRegistry expects.
    EXPECT_THROW(signal.Connect(&empty, nullptr), std::bad_cast);
    EXPECT_THROW(signal.Disconnect(&empty), std::bad_cast);
    EXPECT_TRUE(signal.Disconnect(&handler));
    EXPECT_TRUE(signal.Disconnect(&handler));  // not connected: still true
}

// A handler that disconnects itself during the emit.
struct SelfRemover {
    Foundation::CSignal1<int>* signal;
    int calls = 0;
    void On(int) {
        ++calls;
        // An equal delegate is built from this object, so no copy has to be stored. The emit is
        // still inside this very call, so the disconnect must not release the entry yet.
        signal->DisconnectDelegate(Handler(this, &SelfRemover::On));
    }
};

// The remover's entry has count 1, is raised to 2 by the emit, falls to 1 at its own disconnect
// and to 0 at the release, where the owner is notified and deleted once. The recorder behind it is
// still called in the same emit, which gives "A:1", and the second emit reaches it alone.
TEST_F(CSignalTest, SelfDisconnectDuringEmitNotifiesOwnerOnceWhenReleased) {
    int notified = 0;
    int deleted = 0;
    SelfRemover remover{&signal};
    signal.ConnectDelegate(Handler(&remover, &SelfRemover::On), new CountingOwner(&notified, &deleted));
    signal.ConnectDelegate(Of(a));
    signal.Emit(1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(deleted, 1);
    signal.Emit(2);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A:1", "A:2"}));
}

// Disconnects the target twice while the emit holds it.
struct DoubleDisconnect {
    Foundation::CSignal1<int>* signal;
    Handler target;
    // Starts at -1, which no use count gives, so a handler that never ran is not mistaken for a
    // count of 0.
    int32_t countAfter = -1;
    void On(int) {
        signal->DisconnectDelegate(target);
        signal->DisconnectDelegate(target);
        countAfter = signal->UseCountOf(target);
    }
};

// The recorder's entry stands at 2 during the emit: its connection and the emit. The first
// disconnect takes the connection share and leaves 1. The second must take nothing, or the count
// would reach 0 and the entry would go before the emit has called it.
TEST_F(CSignalTest, SecondDisconnectDuringEmitDoesNotLowerTheCountAgain) {
    int notified = 0;
    int deleted = 0;
    DoubleDisconnect killer{&signal, Of(b)};
    signal.ConnectDelegate(Handler(&killer, &DoubleDisconnect::On));
    signal.ConnectDelegate(Of(b), new CountingOwner(&notified, &deleted));
    signal.Emit(1);
    // Still held by the emit after both disconnects, so it was called; told once at release.
    EXPECT_EQ(killer.countAfter, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"B:1"}));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(deleted, 1);
    // Only the entry of `killer` is left, so the next emit adds nothing to the log.
    EXPECT_EQ(signal.SlotCount(), 1u);
    signal.Emit(2);
    EXPECT_EQ(log.size(), 1u);
}

// Reorders the list during the emit: the release must lower the entries it raised, wherever they are.
struct Reorderer {
    Foundation::CSignal1<int>* signal;
    Recorder* other;
    Handler self;
    int32_t otherCountDuring = -1;
    void On(int) {
        // The running emit still holds this entry, so it survives the loss of its connection
        // share. After the two connects below the order is `other`, then this one, the reverse of
        // the order at the start.
        signal->DisconnectDelegate(self);
        signal->ConnectDelegate(Handler(other, &Recorder::On));  // moves `other` to the end
        signal->ConnectDelegate(self);                           // reconnects this one after it
        otherCountDuring = signal->UseCountOf(Handler(other, &Recorder::On));
    }
};

TEST_F(CSignalTest, ReleaseLowersEntriesByIdentityAfterReordering) {
    Recorder late{"Late", &log};
    Reorderer reorderer{&signal, &a, {}};
    // The delegate needs the address of the finished object, so `self` is filled in after
    // construction.
    reorderer.self = Handler(&reorderer, &Reorderer::On);
    signal.ConnectDelegate(reorderer.self);
    signal.ConnectDelegate(Of(a));
    signal.Emit(1);
    EXPECT_EQ(reorderer.otherCountDuring, 2);  // connection plus this emit
    // After the emit every entry holds exactly its connection share again.
    EXPECT_EQ(signal.UseCountOf(Of(a)), 1);
    EXPECT_EQ(signal.UseCountOf(reorderer.self), 1);
    // A delegate connected during an emit was not raised by it and keeps its share, even when the
    // emitting entry moves behind it.
    struct Connector {
        Foundation::CSignal1<int>* signal;
        Handler late;
        Handler self;
        void On(int) {
            signal->ConnectDelegate(late);
            signal->ConnectDelegate(self);
        }
    };
    Foundation::CSignal1<int> other;
    Connector connector{&other, Of(late), {}};
    connector.self = Handler(&connector, &Connector::On);
    other.ConnectDelegate(connector.self);
    other.Emit(0);
    // After the emit the list is `late`, then the connector, and the emit raised only the
    // connector. A release that walked from the front up to the last raised entry would lower
    // `late` from 1 to 0 and lose a live connection.
    EXPECT_EQ(other.UseCountOf(Of(late)), 1);
    EXPECT_EQ(other.UseCountOf(connector.self), 1);
    other.DisconnectDelegate(Of(late));
    // A delegate that is not connected reports a count of 0.
    EXPECT_EQ(other.UseCountOf(Of(late)), 0);
}

// The target is disconnected and connected again by a handler that runs before it. Its entry must
// end with exactly one share: 0 would lose the new connection, and 2 would keep the entry alive
// after a later disconnect. It is also called once per emit, neither skipped nor repeated.
TEST_F(CSignalTest, EntryErasedAndReconnectedDuringEmitIsNotLoweredByThatEmit) {
    struct Churner {
        Foundation::CSignal1<int>* signal;
        Handler target;
        void On(int) {
            signal->DisconnectDelegate(target);
            signal->ConnectDelegate(target);
        }
    } churner{&signal, Of(b)};
    signal.ConnectDelegate(Handler(&churner, &Churner::On));
    signal.ConnectDelegate(Of(b));
    signal.Emit(1);
    EXPECT_EQ(signal.UseCountOf(Of(b)), 1);
    signal.Emit(2);
    EXPECT_EQ(log, (std::vector<std::string>{"B:1", "B:2"}));
}

// A destroyed signal deletes the owners it holds but does not call Notify, which is kept for a
// disconnect. The counts are 0 notified and 1 deleted here, against 1 and 1 after a disconnect.
TEST_F(CSignalTest, DestructionReleasesOwnersWithoutNotify) {
    int notified = 0;
    int deleted = 0;
    {
        Foundation::CSignal1<int> local;
        local.ConnectDelegate(Of(a), new CountingOwner(&notified, &deleted));
    }
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(deleted, 1);
}

TEST_F(CSignalTest, OwnerGivenAgainForConnectedDelegateIsNotKept) {
    int notified = 0;
    int deleted = 0;
    auto* first = new CountingOwner(&notified, &deleted);
    signal.ConnectDelegate(Of(a), first);
    // Deleting the repeated pointer as a surplus owner would leave the entry pointing to a deleted
    // object.
    signal.ConnectDelegate(Of(a), first);  // the same owner: kept, not deleted
    EXPECT_EQ(deleted, 0);
    // The entry keeps its first owner, and the new one is deleted at once without being notified.
    // The disconnect then notifies and deletes the first, which makes 1 notified and 2 deleted in
    // all.
    signal.ConnectDelegate(Of(a), new CountingOwner(&notified, &deleted));  // another: dropped
    EXPECT_EQ(deleted, 1);
    signal.DisconnectDelegate(Of(a));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(deleted, 2);
}

struct Doubler {
    int Twice(int v) { return 2 * v; }
};
struct Summer {
    int total = 0;
    void Take(int v) { total += v; }
};

// Two separate Doubler objects give unequal delegates, so both stay connected. Each returns 2 * 3
// = 6, and the result delegate is called once per handler, so the total is 6 + 6 = 12.
TEST(CSignalResultTest, ResultDelegateReceivesEachResult) {
    Foundation::CSignal1<int, int> signal;
    Doubler d1, d2;
    Summer sum;
    signal.ConnectDelegate(fastdelegate::FastDelegate1<int, int>(&d1, &Doubler::Twice));
    signal.ConnectDelegate(fastdelegate::FastDelegate1<int, int>(&d2, &Doubler::Twice));
    signal.SetResultDelegate(fastdelegate::FastDelegate1<int>(&sum, &Summer::Take));
    signal.Emit(3);
    EXPECT_EQ(sum.total, 12);
}

TEST(CSignalThreadTest, ConcurrentConnectEmitDisconnect) {
    struct Counter {
        std::atomic<int> calls{0};
        // Relaxed order is enough, because the test reads the counters only after joining the
        // threads.
        void On(int) { calls.fetch_add(1, std::memory_order_relaxed); }
    };
    constexpr int kHandlers = 8;
    constexpr int kRounds = 300;
    Foundation::CSignal1<int> signal;
    // Built at its full size and never grown: the delegates hold the addresses of the elements,
    // and a struct with an atomic member cannot be moved.
    std::vector<Counter> counters(kHandlers);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // The two connecting threads split the handlers by parity, 0, 2, 4, 6 and 1, 3, 5,
                // 7, so no delegate is connected by one thread while the other disconnects it.
                for (int i = t; i < kHandlers; i += 2) {
                    Handler handler(&counters[i], &Counter::On);
                    signal.ConnectDelegate(handler);
                    // Every third round disconnects twice, to race the repeated disconnect against
                    // the emits. The last round is 299, and 299 % 3 is 2, so each handler ends
                    // connected, which the checks after the joins need.
                    if (round % 3 == 0) {
                        signal.DisconnectDelegate(handler);
                        signal.DisconnectDelegate(handler);
                    }
                }
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                signal.Emit(1);
            }
        });
    }
    // The connecting threads are joined before the flag is set, so the emitting threads keep
    // running through all the connects and disconnects.
    threads[0].join();
    threads[1].join();
    stop.store(true);
    threads[2].join();
    threads[3].join();
    // Every handler ends connected once and held by no emit.
    EXPECT_EQ(signal.SlotCount(), static_cast<size_t>(kHandlers));
    for (Counter& counter : counters) {
        EXPECT_EQ(signal.UseCountOf(Handler(&counter, &Counter::On)), 1);
    }
    // No other thread is left at this point, so the single emit accounts for exactly one more
    // call.
    const int before = counters[0].calls.load();
    signal.Emit(1);
    EXPECT_EQ(counters[0].calls.load(), before + 1);
}

class SignalRegistryTest : public ::testing::Test {
  protected:
    std::vector<std::string> log;
    Recorder a{"A", &log};
    Foundation::CSignal1<int> first;
    Foundation::CSignal1<int> second;
    // Declared after the signals, so the registry is destroyed before them. The opposite order is
    // covered by ADestroyedSignalLeavesTheRegistry.
    Foundation::SignalRegistry registry;
};

TEST_F(SignalRegistryTest, NamesAreRequired) {
    EXPECT_FALSE(registry.RegisterSignal(nullptr, &first));
    EXPECT_FALSE(registry.RegisterSignal("", &first));
    EXPECT_FALSE(registry.RegisterSignal("S", nullptr));
    EXPECT_FALSE(registry.UnregisterSignal("never", &first));
    Foundation::Any handler(Handler(&a, &Recorder::On));
    EXPECT_FALSE(registry.ConnectSignal(nullptr, &handler));
    EXPECT_FALSE(registry.ConnectSignal("never", &handler));
    EXPECT_FALSE(registry.DisconnectSignal("", &handler));
    EXPECT_FALSE(registry.ClearSignalList("never"));
}

// The signal is accepted twice under one name, but it keeps equal delegates once, so an emit logs
// a single line.
TEST_F(SignalRegistryTest, SignalRegisteredTwiceCallsHandlerOncePerEmit) {
    ASSERT_TRUE(registry.RegisterSignal("S", &first));
    ASSERT_TRUE(registry.RegisterSignal("S", &first));
    Foundation::Any handler(Handler(&a, &Recorder::On));
    EXPECT_TRUE(registry.ConnectSignal("S", &handler));
    first.Emit(1);
    EXPECT_EQ(log, (std::vector<std::string>{"A:1"}));
}

TEST_F(SignalRegistryTest, ConnectReachesEverySignalOfTheName) {
    registry.RegisterSignal("S", &first);
    registry.RegisterSignal("S", &second);
    Foundation::Any handler(Handler(&a, &Recorder::On));
    registry.ConnectSignal("S", &handler);
    first.Emit(1);
    second.Emit(2);
    EXPECT_EQ(log, (std::vector<std::string>{"A:1", "A:2"}));
    registry.DisconnectSignal("S", &handler);
    first.Emit(3);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(SignalRegistryTest, UnregisterUnderOtherNameChangesNothing) {
    registry.RegisterSignal("S", &first);
    registry.RegisterSignal("T", &second);
    // Answers true although `first` is not listed under "T": the name is known, and that is
    // enough. An unknown name gives false, as in NamesAreRequired.
    EXPECT_TRUE(registry.UnregisterSignal("T", &first));
    ASSERT_NE(registry.Find("S"), nullptr);
    EXPECT_EQ(registry.Find("S")->size(), 1u);
    EXPECT_EQ(registry.Find("T")->size(), 1u);
    EXPECT_TRUE(registry.UnregisterSignal("S", &first));
    EXPECT_TRUE(registry.Find("S")->empty());  // the name stays
}

TEST_F(SignalRegistryTest, EmptyHandlerIsRefusedAtTheRegistry) {
    registry.RegisterSignal("S", &first);
    Foundation::Any empty;
    EXPECT_FALSE(registry.ConnectSignal("S", &empty));
    EXPECT_FALSE(registry.DisconnectSignal("S", &empty));
}

// A handler whose delegate has another signature (here one returning bool for a signal returning
// nothing) is refused in every build, with a log line, and the signal stays without it.
TEST_F(SignalRegistryTest, AHandlerOfAnotherSignatureIsRefused) {
    struct Answering {
        bool On(int) { return true; }
    } answering;
    struct Pair {
        void On(int, int) {}
    } pair;
    registry.RegisterSignal("S", &first);
    const Foundation::Any mismatched[] = {
        Foundation::Any(fastdelegate::FastDelegate1<int, bool>(&answering, &Answering::On)),
        Foundation::Any(fastdelegate::FastDelegate2<int, int>(&pair, &Pair::On)),
        Foundation::Any(42),
    };
    for (const Foundation::Any& handler : mismatched) {
        Foundation::Any copy(handler);
        // Read anew for each handler, so every refused connect has to write a log line of its own.
        const unsigned long logged = Foundation::FormattedLogLineCount();
        EXPECT_FALSE(registry.ConnectSignal("S", &copy)) << copy.type().name();
        EXPECT_GT(Foundation::FormattedLogLineCount(), logged);
        EXPECT_FALSE(registry.DisconnectSignal("S", &copy));
    }
    EXPECT_EQ(first.SlotCount(), 0u);
    Foundation::Any matching(Handler(&a, &Recorder::On));
    EXPECT_TRUE(registry.ConnectSignal("S", &matching));
    first.Emit(7);
    EXPECT_EQ(log, (std::vector<std::string>{"A:7"}));
}

// An owner that destroys its signal without unregistering it: the signal leaves every list, so a
// later connect or disconnect by name finds nothing (under AddressSanitizer a stale entry would be
// a use after free).
TEST_F(SignalRegistryTest, ADestroyedSignalLeavesTheRegistry) {
    auto doomed = std::make_unique<Foundation::CSignal1<int>>();
    registry.RegisterSignal("S", doomed.get());
    registry.RegisterSignal("S", &first);
    // Listed twice under "S", on both sides of `first`, and once under "T", so the destroyed
    // signal must be removed at every occurrence and not only at the first one found.
    registry.RegisterSignal("S", doomed.get());
    registry.RegisterSignal("T", doomed.get());
    doomed.reset();
    ASSERT_NE(registry.Find("S"), nullptr);
    EXPECT_EQ(*registry.Find("S"), (std::vector<Foundation::ISignal*>{&first}));
    EXPECT_TRUE(registry.Find("T")->empty());  // the name stays
    Foundation::Any handler(Handler(&a, &Recorder::On));
    // A known name with an empty list still answers true, though there is no signal to connect to.
    EXPECT_TRUE(registry.ConnectSignal("T", &handler));
    EXPECT_TRUE(registry.DisconnectSignal("T", &handler));
    EXPECT_TRUE(registry.ConnectSignal("S", &handler));
    first.Emit(4);
    EXPECT_EQ(log, (std::vector<std::string>{"A:4"}));
}

// The other order: a registry that goes first is not told anything later by its signals.
TEST_F(SignalRegistryTest, ARegistryThatGoesFirstIsNotReachedByItsSignals) {
    Foundation::CSignal1<int> survivor;
    {
        Foundation::SignalRegistry shortLived;
        shortLived.RegisterSignal("S", &survivor);
        shortLived.RegisterSignal("S", &first);
        EXPECT_TRUE(shortLived.UnregisterSignal("S", &first));
        // The survivor leaves this list by a clear and is then registered again under "T", so the
        // registry still lists it when its scope ends.
        EXPECT_TRUE(shortLived.ClearSignalList("S"));
        shortLived.RegisterSignal("T", &survivor);
        // One signal may be listed in two registries at once. When the short-lived one goes, this
        // listing must stay, or the connect below would not reach the signal.
        registry.RegisterSignal("S", &survivor);
    }
    // survivor is still listed here, and only here.
    Foundation::Any handler(Handler(&a, &Recorder::On));
    EXPECT_TRUE(registry.ConnectSignal("S", &handler));
    survivor.Emit(5);
    EXPECT_EQ(log, (std::vector<std::string>{"A:5"}));
    // The survivor is a local and is destroyed before the fixture's registry, so the lists are
    // emptied first.
    registry.Clear();
}

TEST_F(SignalRegistryTest, ClearSignalListEmptiesTheName) {
    registry.RegisterSignal("pluginViewResize", &first);
    EXPECT_TRUE(registry.ClearSignalList("pluginViewResize"));
    Foundation::Any handler(Handler(&a, &Recorder::On));
    // The connect succeeds because the name remains, but `first` is no longer under it and its
    // emit logs nothing.
    EXPECT_TRUE(registry.ConnectSignal("pluginViewResize", &handler));
    first.Emit(1);
    EXPECT_TRUE(log.empty());
}

}  // namespace
