#include "foundation/HeapPolicy.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ZUV_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUV_OWN_ALLOCATOR 1
#endif
#endif

namespace {

[[maybe_unused]] qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

// What a capture does: a frame of a large monitor, written, freed, and another a while later.
[[maybe_unused]] void allocateTouchAndFree(size_t bytes)
{
    void *block = std::malloc(bytes);
    QVERIFY(block);
    std::memset(block, 0x5a, bytes);
    // Kept from the optimiser, which may drop a block that nothing reads.
    asm volatile("" : : "g"(block) : "memory");
    std::free(block);
}

#if defined(__GLIBC__)
// The arenas the C library has made so far, as its own report lists them.
[[maybe_unused]] int arenaCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *report = open_memstream(&text, &size);
    malloc_info(0, report);
    std::fclose(report);
    const int count = QByteArray(text, qsizetype(size)).count("<heap nr=");
    std::free(text);
    return count;
}
#endif

} // namespace

// Freed frames go back to the system at once, not into the heap; threads at work at once share
// the capped arenas.
class TestHeapPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freedFramesLeaveNothingResident()
    {
#if defined(ZUV_OWN_ALLOCATOR) || !defined(__GLIBC__)
        QSKIP("the heap here is not the C library's");
#else
        QVERIFY(HeapPolicy::apply());
        // Frames of two monitors, the larger one first.
        constexpr size_t largeFrameBytes = 2560 * 1440 * 4;
        constexpr size_t frameBytes = 1920 * 1080 * 4;
        // Under the defaults the first frame is unmapped when freed, and raises the size that
        // is mapped at all above the next, smaller frame: that one stays resident.
        allocateTouchAndFree(largeFrameBytes);
        const qint64 before = residentKiB();
        allocateTouchAndFree(frameBytes);
        const qint64 after = residentKiB();
        QVERIFY(before > 0 && after > 0);
        QVERIFY2(after - before < 2048, qPrintable(QStringLiteral("%1 KiB still resident of a "
                                                                  "freed %2 KiB frame")
                                                       .arg(after - before)
                                                       .arg(frameBytes / 1024)));
#endif
    }

    void workerThreadsShareTheArenas()
    {
#if defined(ZUV_OWN_ALLOCATOR) || !defined(__GLIBC__)
        QSKIP("the heap here is not the C library's");
#else
        QVERIFY(HeapPolicy::apply());
        // Each holds its block until all have one, so that none can take another's arena.
        std::atomic<int> holding = 0;
        std::vector<std::thread> workers;
        for (int i = 0; i < 6; ++i) {
            workers.emplace_back([&holding] {
                void *block = std::malloc(4096);
                ++holding;
                while (holding.load() < 6)
                    std::this_thread::yield();
                std::free(block);
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        QCOMPARE_LE(arenaCount(), HeapPolicy::arenaCount);
#endif
    }
};

QTEST_GUILESS_MAIN(TestHeapPolicy)
#include "TestHeapPolicy.moc"
