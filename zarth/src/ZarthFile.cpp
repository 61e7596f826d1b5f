/*
 * Saves the bundle as a zip archive holding a JSON manifest and one STL entry per distinct mesh,
 * and loads such an archive back. writeZarth names the meshes, fills the manifest's objects,
 * transformations, instances and constructions sections numbered by instance order, then passes
 * all entries to writeZipEntries. read parses the manifest and refuses a newer version. It then
 * inflates each referenced mesh entry once through ZipEntryIOSystem, dropping the manifest parts
 * it has used as it goes. The instance list is replaced only after every instance has loaded.
 */
#include <map>

#include <json/json.h>

#include "EntryNames.h"
#include "StlWriting.h"
#include "ZipEntries.h"
#include "ZipEntryIOSystem.h"
#include "zarth/Zarth.h"

namespace LibZarth {

namespace {

// Writes four row arrays of four numbers. readInstanceTransform reads the same layout back, taking
// m(r, c) from row r, column c.
Json::Value matrixToJson(const Transform& transform) {
  const Eigen::Matrix4f m = transform.asAffine3f().matrix();
  Json::Value rows(Json::arrayValue);
  for (int r = 0; r < 4; ++r) {
    Json::Value row(Json::arrayValue);
    for (int c = 0; c < 4; ++c) row.append(static_cast<double>(m(r, c)));
    rows.append(row);
  }
  return rows;
}

// Any missing or malformed piece gives the default Transform rather than an error. For example, a
// row of three numbers, or a string in any cell, discards the whole matrix, including rows already
// read.
Transform readInstanceTransform(const Json::Value& root, const Json::Value& instance) {
  const Json::Value& xform = instance["xform"];
  if (!xform.isString()) return Transform();
  const Json::Value& transformations = root["transformations"];
  if (!transformations.isMember(xform.asString())) return Transform();
  const Json::Value& entry = transformations[xform.asString()];
  if (!entry.isObject() || !entry.isMember("matrix")) return Transform();
  const Json::Value& matrix = entry["matrix"];
  if (!matrix.isArray() || matrix.size() != 4) return Transform();
  Eigen::Matrix4f m;
  for (Json::ArrayIndex r = 0; r < 4; ++r) {
    const Json::Value& row = matrix[r];
    if (!row.isArray() || row.size() != 4) return Transform();
    for (Json::ArrayIndex c = 0; c < 4; ++c) {
      if (!row[c].isNumeric()) return Transform();
      m(static_cast<int>(r), static_cast<int>(c)) = row[c].asFloat();
    }
  }
  return Transform(m);
}

}  // namespace

// The four sections start as null and become objects when first indexed by a name. With no
// instances they are written as null.
void Zarth::writeZarth(const std::string& path) const {
  Json::Value root(Json::objectValue);
  root["namespace"] = kZarthNamespace;
  root["attribution"]["author"] = "Unknown";
  root["attribution"]["license"] = "Unknown";
  root["objects"] = Json::Value();
  root["transformations"] = Json::Value();
  root["instances"] = Json::Value();
  root["constructions"] = Json::Value();

  // One entry per distinct mesh, named in instance order; equal names are made distinct.
  ZipEntryMap entries;
  std::map<const Mesh*, std::string> entryNames;
  // "manifest.json" is reserved so that no mesh entry can take that name and then be overwritten
  // by the manifest.
  std::set<std::string> taken = {"manifest.json"};
  for (const Instance& instance : instances_) {
    const Mesh* mesh = instance.mesh().get();
    // Entries are keyed by Mesh pointer, so instances sharing one mesh share one entry. Two
    // distinct meshes with equal names get different names from uniqueEntryName.
    if (entryNames.count(mesh)) continue;
    const std::string name = uniqueEntryName(mesh->name(), taken);
    entryNames[mesh] = name;
    root["objects"][name] = Json::Value(Json::objectValue);
    entries[name] = meshEntryStl(*mesh);
  }

  // Numbering starts at 1, giving "instance1" with "transform1" and so on. Each instance gets its
  // own transformation, even when it shares a mesh.
  int i = 1;
  for (const Instance& instance : instances_) {
    const std::string number = std::to_string(i++);
    root["transformations"]["transform" + number]["matrix"] = matrixToJson(instance.transform());
    Json::Value& entry = root["instances"]["instance" + number];
    entry["object"] = entryNames[instance.mesh().get()];
    entry["scale"] = "mm";
    entry["xform"] = "transform" + number;
    entry["construction"] = instance.construction().name;
    // Constructions are keyed by name, so instances that repeat a construction name produce one
    // empty object.
    root["constructions"][instance.construction().name] = Json::Value(Json::objectValue);
  }

  Json::StyledWriter writer;
  const std::string manifest = writer.write(root);
  entries["manifest.json"] = std::vector<char>(manifest.begin(), manifest.end());
  writeZipEntries(path, entries);
}

// Instances come in the order of getMemberNames, which JsonCpp sorts as strings. So "instance10"
// loads before "instance2", not in the order they were written.
void Zarth::read(const std::string& path) {
  clear();
  // The manifest first: only the entries it refers to are inflated.
  ZipReader zip(path);
  std::vector<char> manifest;
  if (!zip.read("manifest.json", manifest)) throw IOError(IOError::kZarthManifestMissing, path);

  Json::Value root;
  Json::Reader reader;
  const char* text = manifest.data();
  if (!reader.parse(text, text + manifest.size(), root, false)) {
    throw IOError(IOError::kZarthManifestParseFailed, path);
  }
  const Fabrikor::Version found = fromNamespace(root.get("namespace", "").asString());
  if (found > getCurrentZarthVersion()) throw VersionError(found);

  // The text, and each instance's part of the document once it is read, are freed as the
  // meshes come in: a bundle of many small meshes never holds all of both.
  std::vector<char>().swap(manifest);
  Json::Value& instances = root["instances"];
  const std::vector<std::string> names = instances.getMemberNames();
  // Counts the instances naming each transformation, so a shared transformation is removed only
  // after its last user has read it.
  std::map<std::string, std::size_t> xformUses;
  for (const std::string& name : names) {
    const Json::Value& v = instances[name];
    if (v.isObject() && v["xform"].isString()) ++xformUses[v["xform"].asString()];
  }

  // Built aside, so a failure leaves the bundle empty.
  InstanceList loaded;
  std::map<std::string, std::shared_ptr<Mesh>> meshesByObject;
  for (const std::string& name : names) {
    const Json::Value& v = instances[name];
    // An instance with no string "object" is skipped entirely and adds nothing to the list.
    if (!v.isMember("object") || !v["object"].isString()) continue;
    const std::string object = v["object"].asString();
    // This reference into meshesByObject means that assigning mesh below also fills the cache for
    // later instances naming the same object.
    std::shared_ptr<Mesh>& mesh = meshesByObject[object];
    if (!mesh) {
      std::uint64_t size = 0;
      if (zip.openEntry(object, size)) {
        ZipEntryIOSystem entry(zip, size, "stl");
        mesh = Mesh::fromIOSystem(entry, entry.fileName(), object);
        // If closeEntry reports the entry incomplete (cut short or failing its checksum), the mesh
        // is dropped even though the import returned one.
        if (!zip.closeEntry()) mesh.reset();
      }
      // As for empty bytes: an empty, unnamed mesh.
      if (!mesh) mesh = Mesh::fromMemory({}, object, "stl");
    }
    const Transform transform = readInstanceTransform(root, v);
    const std::string construction = v.get("construction", "").asString();
    loaded.push_back(Instance(mesh, transform, Construction(construction)));
    if (v["xform"].isString()) {
      const std::string xform = v["xform"].asString();
      if (--xformUses[xform] == 0) root["transformations"].removeMember(xform);
    }
    // Removing the instance is allowed during the loop because the loop walks the copied names,
    // not the object itself.
    instances.removeMember(name);
  }
  instances_.swap(loaded);
}

}  // namespace LibZarth
