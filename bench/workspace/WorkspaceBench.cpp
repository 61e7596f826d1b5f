// Loading a 1,000,000-facet STL onto the plate against reading the file, and frames per
// second of that plate. Run by bench/plate-load.sh under Xvfb.
#include "Folders.h"
#include "MachineConfigRegistry.h"
#include "PrivateTemp.h"
#include "WorkspaceScene.h"
#include "qirrlichtwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds the whole binary STL in one zeroed buffer and writes it with a single call. The layout is
// an 80-byte header (only its first 15 bytes set), a little-endian facet count at offset 80, then
// 50 bytes per facet. Each facet is twelve floats (normal and three corners) followed by a 2-byte
// attribute that stays zero. For 1,000,000 facets that comes to 84 + 50,000,000 bytes.
bool writeBigStl(const QString& path, int facets)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<char> bytes(size_t(84 + 50 * qint64(facets)), '\0');
    std::memcpy(bytes.data(), "benchmark plate", 15);
    const quint32 count = qToLittleEndian(quint32(facets));
    std::memcpy(bytes.data() + 80, &count, 4);
    char* p = bytes.data() + 84;
    for (int i = 0; i < facets; ++i, p += 50) {
        // Facets sit on a grid 1000 wide in steps of 0.1 starting at -50. For example, i = 1001
        // gives x = -49.9 and y = -49.9. The last corner's height cycles through 0 to 6 by i % 13,
        // so the facets are not all flat.
        const float x = float(i % 1000) * 0.1f - 50, y = float(i / 1000) * 0.1f - 50;
        const float v[12] = {0, 0, 1, x, y, 0, x + 0.1f, y, 0, x, y + 0.1f, float(i % 13) * 0.5f};
        std::memcpy(p, v, sizeof v);
    }
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// Takes the vector by value, so sorting leaves the caller's copy alone. For three runs it returns
// the middle one; for an even count it returns the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setAppDirPathForTesting(QStringLiteral(TOLVEX_BENCH_APP_DIR));
    // Exit code 2 marks a setup failure, which keeps it apart from 1, a missed goal.
    const QString path = privateTempFilePath(QStringLiteral("plate-load.stl"));
    if (path.isEmpty() || !writeBigStl(path, 1000000)) {
        std::fprintf(stderr, "cannot write the benchmark STL\n");
        return 2;
    }

    QIrrlichtWidget view;
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    view.init();
    WorkspaceScene* scene = view.scene();
    scene->setMachine(MachineConfigRegistry::instance()->current());

    std::vector<double> reads, loads;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().size() != file.size())
            return 2;
        file.close();
        // nsecsElapsed() / 1e6 gives milliseconds.
        reads.push_back(timer.nsecsElapsed() / 1e6);

        // Cleared before each timed load, so every run starts from an empty plate.
        scene->clear();
        timer.restart();
        if (!scene->loadModel(path))
            return 2;
        loads.push_back(timer.nsecsElapsed() / 1e6);
    }
    // For example, a read of 40 ms and a load of 100 ms give a ratio of 2.50, which is within the
    // goal of 3.
    const double read = median(reads), load = median(loads), ratio = load / read;

    scene->selectAll();
    // One untimed frame comes first. The 100 timed frames then give fps as 100 divided by seconds:
    // 2 s gives 50 fps.
    scene->render();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 100; ++i)
        scene->render();
    const double fps = 100 / (timer.nsecsElapsed() / 1e9);

    std::printf("read ms: %.1f\nload ms: %.1f\nratio: %.2f\n", read, load, ratio);
    std::printf("plate-load: %.1f fps under %s\n", fps,
                scene->driver()->getDriverType() == irr::video::EDT_OPENGL ? "OpenGL (Mesa llvmpipe under Xvfb)"
                                                                            : "the null driver");
    std::printf("plate-load: %.2f x read (goal <= 3)\n", ratio);
    return ratio <= 3 ? 0 : 1;
}
