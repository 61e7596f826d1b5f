// Bundle files as the tool and the own slicer's stand-in read them: the zip container,
// the manifest and the mesh entries, then the queries of the list and extract modes.
#include "FuzzSupport.h"

#include "zarth/Zarth.h"

#include <json/json.h>

#include <sstream>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    Fuzz::privateFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QString path = Fuzz::privateFolder() + "in.zarth";
    Fuzz::writeFileOrDie(path, Fuzz::bytesOf(data, size));
    LibZarth::Zarth bundle;
    try {
        bundle.read(path.toStdString());
    } catch (const LibZarth::IOError&) {
        Fuzz::require(bundle.instances().empty(), "a refused bundle is empty");
        return 0;
    } catch (const LibZarth::MeshError&) {
        Fuzz::require(bundle.instances().empty(), "a refused bundle is empty");
        return 0;
    } catch (const LibZarth::VersionError&) {
        Fuzz::require(bundle.instances().empty(), "a refused bundle is empty");
        return 0;
    } catch (const Json::Exception&) {
        // jsoncpp's own, for wrong-typed manifest members: the tool ends with
        // "unexpected exception". Any other exception is a fault of ours and ends the run.
        return 0;
    }
    bundle.construction_names();
    bundle.getIndexedMeshes(true);
    bundle.getMeshManifoldness();
    std::ostringstream stl;
    bundle.writeStlAscii(&stl);
    bundle.writeStlBinary(&stl);
    return 0;
}
