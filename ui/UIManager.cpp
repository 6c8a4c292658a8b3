/*
 * Keeps tables, keyed by type name, of window registrations, open windows and cell templates. Show
 * and CreateCell look the type up, share `instantiate` to build an object with a UIBase at its
 * root, then run Init and destroy the object again if that raises. A type must therefore be
 * registered before it is shown or created. Open windows are held through Ref, so an entry can
 * outlast its window and is tested before use.
 */
#include "ui/UIManager.h"

#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/ResourceManager.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"

namespace tavimoor {

UIManager::UIManager() { instance_ = this; }

UIManager::~UIManager() {
    // An older manager destroyed after a newer one was made must not clear the newer one's slot.
    if (instance_ == this) instance_ = nullptr;
}

void UIManager::Register(const sUIInfo& info) { uiInfoDic.try_emplace(info.UIType, info); }

bool UIManager::IsRegist(const std::string& uiType) const { return uiInfoDic.count(uiType) != 0; }

platform::Canvas* UIManager::canvasOf(eCanvasLayer layer) const {
    switch (layer) {
        case eCanvasLayer::Bottom: return Canvas_Bottom.get();
        case eCanvasLayer::Middle: return Canvas_Middle.get();
        case eCanvasLayer::Top: return Canvas_Top.get();
    }
    // Reached by the default layer value 0, which no case matches; Show then makes the window a
    // scene root.
    return nullptr;
}

UIBase* UIManager::instantiate(const std::string& what, const std::string& path, platform::Transform* parent) {
    auto asset = ResourceManager::LoadTemplate(path);
    if (!asset) throw std::runtime_error("UIManager: no template at " + path + " for " + what);
    // Checked on the document, so that a template without UIBase makes nothing at all.
    const nlohmann::json& root = asset->document();
    bool hasBase = false;
    if (auto it = root.find("components"); it != root.end() && it->is_array())
        for (const auto& c : *it) {
            // An entry that is not an object yields end() here, so the next test skips it instead
            // of searching it.
            auto type = c.is_object() ? c.find("type") : c.end();
            if (type == c.end() || !type->is_string()) continue;
            const std::string& name = type->get_ref<const std::string&>();
            // A window type of its own (a C++ class derived from UIBase) counts as well.
            if (name == "UIBase" || dynamic_cast<UIBase*>(platform::ComponentRegistry::Create(name).get()) != nullptr) {
                hasBase = true;
                break;
            }
        }
    if (!hasBase) throw std::runtime_error("UIManager: the template " + path + " of " + what + " has no UIBase at its root");
    std::shared_ptr<platform::GameObject> go = platform::Instantiate(*asset, parent);
    UIBase* ui = go->GetComponent<UIBase>();
    if (ui == nullptr) {  // not expected after the check; never leave a half-made window behind
        platform::World::DestroyImmediate(go.get());
        throw std::runtime_error("UIManager: the template " + path + " of " + what + " has no UIBase at its root");
    }
    return ui;
}

UIBase* UIManager::Show(const std::string& uiType) {
    if (auto it = uiDic.find(uiType); it != uiDic.end()) {
        // An open window is returned as it is; Init does not run again.
        if (UIBase* open = it->second.get()) return open;
        uiDic.erase(it);  // destroyed behind the manager's back (a scene load): make a fresh one
    }
    auto reg = uiInfoDic.find(uiType);
    if (reg == uiInfoDic.end()) throw std::runtime_error("UIManager.Show: the UI type " + uiType + " is not registered");
    platform::Canvas* canvas = canvasOf(reg->second.CanvasLayer);
    platform::Transform* parent = canvas != nullptr ? &canvas->transform() : nullptr;
    UIBase* ui = instantiate("UI type " + uiType, reg->second.TemplatePath, parent);
    ui->info = reg->second;
    // Recorded before Init, so a Show or Get of the same type from inside Init finds this window
    // instead of making a second one.
    uiDic[uiType] = platform::Ref<UIBase>(std::static_pointer_cast<UIBase>(ui->shared_from_this()));
    try {
        ui->Init();
    } catch (...) {
        // Erased by key, which does nothing if Init has already closed this type.
        uiDic.erase(uiType);
        platform::World::Destroy(ui->gameObject());
        throw;
    }
    return ui;
}

void UIManager::Close(const std::string& uiType) {
    auto it = uiDic.find(uiType);
    if (it == uiDic.end()) return;
    // Copied because the erase destroys the map's own Ref. With the entry gone, a Close of the
    // same type from inside Clean returns at once instead of recursing.
    platform::Ref<UIBase> ui = it->second;
    uiDic.erase(it);  // first: a Clean that raises still leaves the window closed
    if (UIBase* window = ui.get()) {
        platform::GameObject* go = window->gameObject();
        try {
            window->Clean();
        } catch (...) {
            platform::World::Destroy(go);
            throw;
        }
        platform::World::Destroy(go);
    }
}

void UIManager::CloseAll() {
    // The names are copied first because Close erases from uiDic, which would invalidate an
    // iterator over it. If a Clean raises, the loop ends there and the later types stay open.
    std::vector<std::string> open;
    open.reserve(uiDic.size());
    for (const auto& [type, ui] : uiDic) open.push_back(type);
    for (const auto& type : open) Close(type);
    uiDic.clear();
}

UIBase* UIManager::Get(const std::string& uiType) const {
    auto it = uiDic.find(uiType);
    // Null both for a type that is not open and for an entry whose window was destroyed elsewhere;
    // such an entry stays until Show, Close or CloseAll removes it.
    return it != uiDic.end() ? it->second.get() : nullptr;
}

void UIManager::RegisterCell(const std::string& cellType, const std::string& templatePath) {
    cellInfoDic.try_emplace(cellType, templatePath);
}

bool UIManager::IsRegistCell(const std::string& cellType) const { return cellInfoDic.count(cellType) != 0; }

UIBase* UIManager::CreateCell(const std::string& cellType) {
    auto it = cellInfoDic.find(cellType);
    if (it == cellInfoDic.end()) throw std::runtime_error("UIManager.CreateCell: the cell type " + cellType + " is not registered");
    UIBase* cell = instantiate("cell type " + cellType, it->second, nullptr);
    // The manager keeps no record of cells, so one whose Init raises has to be destroyed here,
    // while its pointer is still known.
    try {
        cell->Init();
    } catch (...) {
        platform::World::Destroy(cell->gameObject());
        throw;
    }
    return cell;
}

void UIManager::EnableTouch(bool enable) {
    // Without a dispatcher object the call does nothing, and the requested state is not
    // remembered.
    if (platform::GameObject* go = InputDispatcher.get()) go->SetActive(enable);
}

}  // namespace tavimoor
