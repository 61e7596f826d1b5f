/*
 * Implements the tool's three modes over LibZarth bundles: extracting ASCII STL files, building a
 * bundle from STL files, and listing which of the two construction names a bundle uses. Each mode
 * first calls prepareHeap with an estimate scaled from its input file sizes. It then reads or
 * builds a Zarth and maps library IOError exceptions to distinct exit codes. Left and right are
 * told apart only by kLeftConstructionName and kRightConstructionName: addMeshes stamps these
 * names on instances, and extractMeshes and listExtruders match them exactly. STL output goes
 * through writeStlFile, which writes to an AtomicFile and commits only after the stream has closed
 * without failure.
 */
#include "ToolModes.h"

#include "AtomicFile.h"
#include "HeapSetup.h"

#include "zarth/Zarth.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <streambuf>
#include <vector>

namespace ZarthTool {

const std::string kLeftConstructionName = "plastic B";
const std::string kRightConstructionName = "plastic A";

namespace {

// The identity placement, built once in static storage and never destroyed: the tool then
// binds only the library's Transform constructor.
const LibZarth::Transform& identityTransform()
{
    alignas(LibZarth::Transform) static unsigned char storage[sizeof(LibZarth::Transform)];
    // A function-local static is initialized once, on the first call, so the Transform is
    // constructed a single time.
    static const LibZarth::Transform* identity = ::new (static_cast<void*>(storage)) LibZarth::Transform();
    return *identity;
}

// Receives an ASCII STL and notes whether a facet line follows the "solid" line. Once that
// is known it throws, which the stream passes on (badbit is in its exception mask), so the
// writer stops instead of placing every remaining triangle.
class FacetProbe : public std::streambuf {
public:
    struct Decided {};

    // kSolidLine is 16 characters long. sawFacet is true only when a byte beyond those 16 arrived
    // and that byte is a blank.
    bool sawFacet() const { return head_.size() > kSolidLine.size() && head_[kSolidLine.size()] == ' '; }

protected:
    int_type overflow(int_type c) override
    {
        // A flush with eof carries no character, and not_eof reports success.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        take(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        take(s, n);
        return n;
    }

private:
    // Throws as soon as head_ is longer than kSolidLine, after appending the whole chunk it was
    // given.
    void take(const char* s, std::streamsize n)
    {
        head_.append(s, static_cast<std::size_t>(n));
        if (head_.size() > kSolidLine.size())
            throw Decided();
    }
    const std::string kSolidLine = "solid solidname\n";
    std::string head_;
};

bool hasTriangles(const LibZarth::Instance& instance)
{
    LibZarth::Zarth single;
    single.addInstance(instance);
    FacetProbe probe;
    std::ostream stream(&probe);
    // With badbit in the exception mask, the stream rethrows Decided from the buffer instead of
    // only setting badbit.
    stream.exceptions(std::ios::badbit);
    try {
        single.writeStlAscii(&stream);
    } catch (const FacetProbe::Decided&) {
    }
    // If the whole output fits in 16 bytes, nothing throws and sawFacet stays false.
    return probe.sawFacet();
}

// Returns 0 for a missing path or for anything but a regular file, so such an input adds nothing
// to the heap estimate.
std::uint64_t regularFileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// The heap a run needs, from the size of its input: the importer's heap spans about thirty
// times a binary STL's size, and a bundle's mesh entries deflate to about an eighth.
const std::uint64_t kStlHeapFactor = 32;
// kBundleHeapFactor is 256: a 1 MiB bundle asks prepareHeap for 256 MiB.
const std::uint64_t kBundleHeapFactor = 8 * kStlHeapFactor;

bool isReadableRegularFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // stat alone does not show that the file can be read; opening it does.
    std::ifstream test(path, std::ios::in | std::ios::binary);
    return test.is_open();
}

// One ASCII STL of bundle at path, replacing an existing file only once it is complete.
int writeStlFile(const LibZarth::Zarth& bundle, const std::string& path)
{
    LibZarth::AtomicFile file(path);
    // buffer is declared before out so it outlives the stream. pubsetbuf is applied before open,
    // while the filebuf has done no I/O.
    std::vector<char> buffer(1 << 20);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (file.isOpen())
        out.open(file.writePath(), std::ios::out | std::ios::trunc);
    if (!file.isOpen() || !out.is_open()) {
        std::fprintf(stderr, "failed to open %s for writing\n", path.c_str());
        return 8;
    }
    bundle.writeStlAscii(&out);
    // close flushes the buffer, and a failed flush sets failbit. That flag is checked before
    // commit, so a partly written file never replaces path.
    out.close();
    if (out.fail() || !file.commit()) {
        std::fprintf(stderr, "failed to write %s\n", path.c_str());
        return 8;
    }
    return 0;
}

} // namespace

void filterByConstruction(const LibZarth::Zarth& bundle, const std::string& name, LibZarth::Zarth* filtered)
{
    // Matches names exactly and adds instances in bundle order.
    for (const LibZarth::Instance& instance : bundle.instances()) {
        if (instance.construction().name == name)
            filtered->addInstance(instance);
    }
}

int writeStlFiles(const LibZarth::Zarth& bundle, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // An empty bundle writes nothing: each path gets a skip message on standard output, and
        // the result stays 0.
        if (bundle.instances().empty()) {
            std::printf("skipping %s: no instances on specified extruder\n", path.c_str());
            continue;
        }
        // The first file that fails stops the loop, so later paths are not written.
        if (const int code = writeStlFile(bundle, path))
            return code;
    }
    return 0;
}

int extractMeshes(const std::string& input, const std::vector<std::string>& allPaths,
                  const std::vector<std::string>& leftPaths, const std::vector<std::string>& rightPaths)
{
    prepareHeap(kBundleHeapFactor * regularFileSize(input));
    try {
        LibZarth::Zarth bundle;
        bundle.read(input);
        {
            LibZarth::Zarth left;
            filterByConstruction(bundle, kLeftConstructionName, &left);
            if (const int code = writeStlFiles(left, leftPaths))
                return code;
        }
        {
            LibZarth::Zarth right;
            filterByConstruction(bundle, kRightConstructionName, &right);
            if (const int code = writeStlFiles(right, rightPaths))
                return code;
        }
        return writeStlFiles(bundle, allPaths);
    } catch (const LibZarth::IOError& error) {
        std::fprintf(stderr, "%s\n", error.formattedString().c_str());
        return 5;
    }
}

int addStlInstance(LibZarth::Zarth* bundle, const std::string& path, const LibZarth::Construction& construction)
{
    // Every read failure maps to exit code 7 after a single message.
    const auto unreadable = [&path] {
        std::fprintf(stderr, "error reading STL %s\n", path.c_str());
        return 7;
    };
    // Directories, devices and FIFOs would open (or block) but are no STL.
    if (!isReadableRegularFile(path))
        return unreadable();
    std::shared_ptr<LibZarth::Mesh> mesh;
    try {
        mesh = LibZarth::Mesh::fromFileName(path, path);
    } catch (const LibZarth::IOError&) {
        // A coordinate that is not a finite number: no mesh at all.
        return unreadable();
    }
    const LibZarth::Instance instance(mesh, identityTransform(), construction);
    // An STL without triangles only triggers a warning and is still added.
    if (!hasTriangles(instance))
        std::fprintf(stderr, "warning: no triangles in STL %s\n", path.c_str());
    bundle->addInstance(instance);
    return 0;
}

int addMeshes(const std::string& output, const std::vector<std::string>& leftPaths,
              const std::vector<std::string>& rightPaths)
{
    std::uint64_t inputBytes = 0;
    // Unreadable paths add 0 to the estimate; they fail later in addStlInstance.
    for (const std::vector<std::string>* paths : { &leftPaths, &rightPaths }) {
        for (const std::string& path : *paths)
            inputBytes += regularFileSize(path);
    }
    prepareHeap(kStlHeapFactor * inputBytes);
    LibZarth::Zarth bundle;
    const LibZarth::Construction left(kLeftConstructionName);
    const LibZarth::Construction right(kRightConstructionName);
    // Left files are added first, then right, each in the given order. The first unreadable STL
    // returns 7 before anything is written.
    for (const std::string& path : leftPaths) {
        if (const int code = addStlInstance(&bundle, path, left))
            return code;
    }
    for (const std::string& path : rightPaths) {
        if (const int code = addStlInstance(&bundle, path, right))
            return code;
    }
    try {
        bundle.write(output, LibZarth::kFileFormatZarth);
    } catch (const LibZarth::IOError& error) {
        std::fprintf(stderr, "%s\n", error.formattedString().c_str());
        return 6;
    }
    return 0;
}

int listExtruders(const std::string& input)
{
    prepareHeap(kBundleHeapFactor * regularFileSize(input));
    try {
        LibZarth::Zarth bundle;
        bundle.read(input);
        // Other construction names are ignored. If neither name is present, nothing is printed and
        // the result is still 0.
        const std::set<std::string> names = bundle.construction_names();
        const bool left = names.count(kLeftConstructionName) > 0;
        const bool right = names.count(kRightConstructionName) > 0;
        if (left && right)
            std::printf("left, right\n");
        else if (left)
            std::printf("left\n");
        else if (right)
            std::printf("right\n");
        return 0;
    } catch (const LibZarth::IOError& error) {
        std::fprintf(stderr, "%s\n", error.formattedString().c_str());
        return 5;
    }
}

} // namespace ZarthTool
