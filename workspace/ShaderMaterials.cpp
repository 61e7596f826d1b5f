/*
 * Builds the four model shader materials once per Irrlicht device and keeps their type numbers in
 * a cache keyed by device, which create copies into the struct's fields. Shader files whose stage
 * the driver cannot run are replaced by empty names before the build. One callback object is
 * shared by the four materials and sets the uniform m from a file-wide factor. releaseDevice
 * forgets a device's entry, and builds counts cache misses.
 */
#include "ShaderMaterials.h"

#include <array>
#include <map>

using namespace irr;

namespace {

// One factor shared by every callback and every device.
float shadeFactor = 1.0f;
int builds = 0;

std::map<IrrlichtDevice*, std::array<int, 4>>& cache()
{
    // A function-local static, so the map exists before its first use from any call.
    static std::map<IrrlichtDevice*, std::array<int, 4>> materials;
    return materials;
}

} // namespace

void TqShaderCallBack2::OnSetMaterial(const video::SMaterial&) {}

void TqShaderCallBack2::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
    // Sent on every material set, so a changed factor shows on the next draw.
    services->setPixelShaderConstant("m", &shadeFactor, 1);
}

void TqShaderCallBack2::setShadeFactorForTesting(float m)
{
    shadeFactor = m;
}

ShaderMaterials::ShaderMaterials(int driverType, IrrlichtDevice* device)
    : driverType(driverType)
    , device(device)
{
}

void ShaderMaterials::create()
{
    if (!device)
        return;
    auto found = cache().find(device);
    if (found == cache().end()) {
        ++builds;
        std::array<int, 4> types{0, 0, 0, 0};
        video::IVideoDriver* driver = device->getVideoDriver();
        const char* names[4] = {"opengl_right", "opengl_left", "opengl_selected_right", "opengl_selected_left"};
        io::path vertexFiles[4];
        io::path fragmentFiles[4];
        for (int i = 0; i < 4; ++i) {
            // Paths are relative, so the media folder must be reachable from the current
            // directory.
            vertexFiles[i] = io::path("media/") + names[i] + ".vert";
            fragmentFiles[i] = io::path("media/") + names[i] + ".frag";
        }
        if (!driver->queryFeature(video::EVDF_PIXEL_SHADER_1_1) && !driver->queryFeature(video::EVDF_ARB_FRAGMENT_PROGRAM_1)) {
            device->getLogger()->log("WARNING: Pixel shaders disabled because of missing driver/hardware support.");
            // Emptied names leave that stage out of the build.
            for (auto& name : fragmentFiles)
                name = "";
        }
        if (!driver->queryFeature(video::EVDF_VERTEX_SHADER_1_1) && !driver->queryFeature(video::EVDF_ARB_VERTEX_PROGRAM_1)) {
            device->getLogger()->log("WARNING: Vertex shaders disabled because of missing driver/hardware support.");
            for (auto& name : vertexFiles)
                name = "";
        }
        // Without GPU programming services, all four types stay 0.
        if (video::IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices()) {
            auto* callback = new TqShaderCallBack2;
            for (int i = 0; i < 4; ++i) {
                types[i] = gpu->addHighLevelShaderMaterialFromFiles(
                    vertexFiles[i], "main", video::EVST_VS_1_1, fragmentFiles[i], "main", video::EPST_PS_1_1, callback,
                    video::EMT_SOLID, 0, video::EGSL_DEFAULT);
            }
            // Each material takes its own reference to the callback, so this drop releases only
            // the creation reference.
            callback->drop();
        }
        // Results, failures included, are cached, so a failed build is not retried until
        // releaseDevice.
        found = cache().emplace(device, types).first;
    }
    right = found->second[0];
    left = found->second[1];
    selectedRight = found->second[2];
    selectedLeft = found->second[3];
}

void ShaderMaterials::releaseDevice(IrrlichtDevice* device)
{
    // A later create for the same device pointer rebuilds the materials and counts another build.
    cache().erase(device);
}

int ShaderMaterials::buildCount()
{
    return builds;
}
