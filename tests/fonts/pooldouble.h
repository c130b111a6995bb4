// Stands in for the TrueType font-file pool: counts references as the pool does, keeps
// registered files by id, and deletes a file at its last reference.
#pragma once

#include "engine/fonts/ttflpool.h"
#include "engine/fonts/ttftfile.h"

#include <map>

namespace fonttest {

class PoolDouble : public GTTFontFilePool {
 public:
  // Files only the cache still holds go with it.
  ~PoolDouble() override {
    for (auto& entry : cached) delete entry.second;
  }
  int ReleaseFile(GTTFontFileImp* file) override {
    ++releases;
    if (file->GetPoolReferences() <= 1) {
      cached.erase(file->GetFileId());
      file->Unlock();
      delete file;
      ++deleted;
      return 1;
    }
    file->SetPoolReferences(static_cast<int16_t>(file->GetPoolReferences() - 1));
    return 0;
  }
  int Register(GTTFontFileImp* file) override {
    file->Lock();
    if (cached.emplace(file->GetFileId(), file).second) {
      file->SetPoolReferences(static_cast<int16_t>(file->GetPoolReferences() + 1));
    }
    file->Unlock();
    return 1;
  }
  GTTFontFileImp* FindFile(uint32_t fileId, uint32_t revision) override {
    auto found = cached.find(fileId);
    if (found == cached.end() || found->second->GetRevision() < revision) return nullptr;
    GTTFontFileImp* file = found->second;
    file->Lock();
    file->SetPoolReferences(static_cast<int16_t>(file->GetPoolReferences() + 1));
    file->Unlock();
    return file;
  }

  std::map<uint32_t, GTTFontFileImp*> cached;
  int releases = 0;
  int deleted = 0;
};

}  // namespace fonttest
