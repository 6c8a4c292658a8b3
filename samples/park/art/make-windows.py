#!/usr/bin/env python3
"""Writes the park's window templates (Assets/UI/*.prefab) in a compact, readable layout.

The templates are committed and can be edited by hand; this script is the quicker way to change
the layout of the three windows as a whole:  python3 samples/park/art/make-windows.py
"""
import json, os
UI = "Assets/UI/ui.spriteatlas"
CATS = "Assets/Art/cats.spriteatlas"
BROWN = [0.42, 0.25, 0.13]
SOFT = [0.58, 0.44, 0.32]
WHITE = [1, 1, 1]

def spr(name, atlas=UI): return {"asset": atlas, "sprite": name}
def node(name, tf=None, comps=None, children=None, active=None):
    n = {"name": name, "transform": dict(tf or {"rect": True})}
    if active is not None: n["active"] = active
    if comps: n["components"] = comps
    if children: n["children"] = children
    return n
def image(sprite=None, sliced=False, color=None, raycast=True, atlas=UI):
    f = {}
    if sprite: f["sprite"] = spr(sprite, atlas)
    if sliced: f["type"] = "Sliced"
    if color: f["color"] = color
    if not raycast: f["raycastTarget"] = False
    if sprite and not sliced: f["preserveAspect"] = True
    return {"type": "Image", "fields": f}
def text(t, size, color, align="MiddleCenter"):
    return {"type": "Text", "fields": {"text": t, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}}
def button(path): return {"type": "Button", "fields": {"targetGraphic": {"ref": path}}}
def at(anchor, pos, size, pivot=None):
    d = {"anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos, "sizeDelta": size}
    if pivot: d["pivot"] = pivot
    return d
STRETCH = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
def inj(kind, name, ref): return {"type": kind, "name": name, "obj": {"ref": ref}}

def big_button(root, name, sprite, icon, x, y, w=162, h=74):
    path = f"{root}/{name}"
    return node(name, at([0.5, 0], [x, y], [w, h]), [image(sprite, True), button(path)], [
        node("Icon", at([0, 0.5], [30, 3], [38, 38]), [image(icon, raycast=False)]),
        node("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [18, 3], "sizeDelta": [-44, 0]},
             [text(name, 21, WHITE)])])

def main_window():
    R = "MainWindow"
    S = R + "/Sheet"
    L = S + "/List"
    C = L + "/Content/Cell"
    # The table view puts a vertical list's cells by their top centre.
    cell = node("Cell", {"anchorMin": [0, 1], "anchorMax": [0, 1], "sizeDelta": [484, 78], "pivot": [0.5, 1]},
        [image(color=[1, 1, 1, 0]), button(C + "/Bg"),
         {"type": "LuaBehaviour", "fields": {"injectionList": [
             inj("EButton", "button", C), inj("EImage", "head", C + "/Head"), inj("EText", "name", C + "/Name"),
             inj("EText", "region", C + "/Region"), inj("EText", "income", C + "/Income")]}}],
        [node("Bg", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-8, -6]}, [image("row", True, raycast=False)]),
         node("Head", at([0, 0.5], [42, 0], [60, 60]), [image("mochi_head", atlas=CATS, raycast=False)]),
         node("Name", at([0, 0.5], [84, 12], [230, 32], [0, 0.5]), [text("Cat", 24, BROWN, "MiddleLeft")]),
         node("Region", at([0, 0.5], [84, -16], [230, 26], [0, 0.5]), [text("Region", 17, SOFT, "MiddleLeft")]),
         node("Coin", at([1, 0.5], [-130, 0], [30, 30]), [image("coin", raycast=False)]),
         node("Income", at([1, 0.5], [-110, 0], [100, 30], [0, 0.5]), [text("+1", 17, [0.24, 0.47, 0.18], "MiddleLeft")])])
    hud = node("Hud", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -12], "sizeDelta": [-24, 72]},
        [image("pill", True, raycast=False)], [
        node("CoinIcon", at([0, 0.5], [42, 0], [50, 50]), [image("coin", raycast=False)]),
        node("Coins", at([0, 0.5], [74, 0], [130, 48], [0, 0.5]), [text("0", 28, WHITE, "MiddleLeft")]),
        node("BowlIcon", at([0.5, 0.5], [-6, 0], [48, 48]), [image("bowl", raycast=False)]),
        node("Food", at([0.5, 0.5], [22, 0], [120, 48], [0, 0.5]), [text("00:00", 24, WHITE, "MiddleLeft")]),
        node("FishIcon", at([1, 0.5], [-100, 0], [50, 50]), [image("fish", raycast=False)]),
        node("Fish", at([1, 0.5], [-70, 0], [64, 48], [0, 0.5]), [text("0", 26, WHITE, "MiddleLeft")])])
    toast = node("Toast", at([0.5, 1], [0, -116], [496, 44]), [image("pill", True, raycast=False)],
        [node("Text", STRETCH, [text("", 19, WHITE)])])
    sheet = node("Sheet", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 8], "sizeDelta": [-16, 392]},
        [image("panel", True)], [
        node("Title", at([0.5, 1], [0, -34], [420, 40]), [text("My cats", 26, BROWN)]),
        # The list's pivot is its top-left corner: the table view moves its content to the pivot.
        node("List", at([0.5, 1], [-242, -58], [484, 234], [0, 1]),
            [image(color=[0.96, 0.89, 0.77, 1]), {"type": "RectMask"},
             {"type": "ScrollView", "fields": {"content": {"ref": L + "/Content"}, "horizontal": False,
                                               "movementType": "Clamped", "inertia": False, "scrollSensitivity": 39}},
             {"type": "UITableViewControl", "fields": {"cellSize": [484, 78], "startAxis": "Vertical",
                                                       "cellTemplate": {"ref": C}, "content": {"ref": L + "/Content"}}}],
            [node("Content", {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [484, 0]}, None, [cell])]),
        big_button(S, "Shop", "button_orange", "coin", -168, 58),
        big_button(S, "Feed", "button_green", "fish", 0, 58),
        big_button(S, "House", "button_blue", "heart", 168, 58)])
    return node(R, STRETCH, [
        {"type": "UIBase", "fields": {"luaScript": "park.MainWindow"}},
        {"type": "LuaBehaviour", "fields": {"injectionList": [
            inj("EText", "coins", R + "/Hud/Coins"), inj("EText", "food", R + "/Hud/Food"), inj("EText", "fish", R + "/Hud/Fish"),
            inj("ESceneObject", "toast", R + "/Toast"), inj("EText", "toastText", R + "/Toast/Text"),
            inj("EText", "title", S + "/Title"), inj("EScrollView", "list", L),
            inj("EButton", "shop", S + "/Shop"), inj("EText", "shopLabel", S + "/Shop/Label"),
            inj("EButton", "feed", S + "/Feed"), inj("EText", "feedLabel", S + "/Feed/Label"),
            inj("EButton", "house", S + "/House"), inj("EText", "houseLabel", S + "/House/Label")]}}],
        [hud, toast, sheet])

def shop_row(root, name, y, icon_sprite, buy_sprite, video=False):
    path = f"{root}/{name}"
    icon = node("Icon", at([0, 0.5], [56, 0], [76, 76]), [image(icon_sprite, raycast=False)])
    if video:
        icon = node("IconBg", at([0, 0.5], [56, 0], [76, 76]), [image("button_blue", True, raycast=False)],
                    [node("Icon", at([0.5, 0.5], [0, 2], [52, 52]), [image("video", raycast=False)])])
    return node(name, at([0.5, 0.5], [0, y], [440, 116]), [image("row", True, raycast=False)], [
        icon,
        node("Name", at([0, 0.5], [102, 20], [200, 32], [0, 0.5]), [text("Item", 21, BROWN, "MiddleLeft")]),
        node("Des", at([0, 0.5], [102, -18], [196, 44], [0, 0.5]), [text("", 14, SOFT, "MiddleLeft")]),
        node("Buy", at([1, 0.5], [-74, 0], [128, 64]), [image(buy_sprite, True), button(path + "/Buy")], [
            node("Coin", at([0, 0.5], [26, 3], [30, 30]), [image("coin", raycast=False)], active=not video),
            node("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0 if video else 14, 3], "sizeDelta": [-8 if video else -36, 0]},
                 [text("0", 22, WHITE)])])])

def shop_window():
    R = "ShopWindow"
    P = R + "/Panel"
    parts = []
    for i in (1, 2):
        parts += [inj("EImage", f"icon{i}", f"{P}/Row{i}/Icon"), inj("EText", f"name{i}", f"{P}/Row{i}/Name"),
                  inj("EText", f"des{i}", f"{P}/Row{i}/Des"), inj("EButton", f"buy{i}", f"{P}/Row{i}/Buy"),
                  inj("EText", f"price{i}", f"{P}/Row{i}/Buy/Label")]
    parts += [inj("EText", "videoName", P + "/Video/Name"), inj("EText", "videoDes", P + "/Video/Des"),
              inj("EButton", "watch", P + "/Video/Buy"), inj("EText", "watchLabel", P + "/Video/Buy/Label"),
              inj("EText", "title", P + "/Title"), inj("EText", "purse", P + "/Purse"), inj("EText", "status", P + "/Status"),
              inj("EButton", "close", P + "/Close")]
    return node(R, STRETCH, [
        {"type": "UIBase", "fields": {"luaScript": "park.ShopWindow"}},
        {"type": "LuaBehaviour", "fields": {"injectionList": parts}}], [
        node("Dim", STRETCH, [image(color=[0.12, 0.07, 0.03, 0.55])]),
        node("Panel", at([0.5, 0.5], [0, 30], [480, 530]), [image("panel", True)], [
            node("Title", at([0.5, 0.5], [0, 218], [300, 48]), [text("Shop", 32, BROWN)]),
            node("Close", at([0.5, 0.5], [206, 228], [58, 58]), [image("close"), button(P + "/Close")]),
            node("Purse", at([0.5, 0.5], [0, 178], [420, 30]), [text("", 19, SOFT)]),
            shop_row(P, "Row1", 98, "fish", "button_green"),
            shop_row(P, "Row2", -26, "bowl", "button_green"),
            shop_row(P, "Video", -150, None, "button_orange", video=True),
            node("Status", at([0.5, 0.5], [0, -232], [420, 36]), [text("", 18, BROWN)])])])

def house_window():
    R = "HouseWindow"
    return node(R, STRETCH, [
        {"type": "UIBase", "fields": {"luaScript": "park.HouseWindow"}},
        {"type": "LuaBehaviour", "fields": {"injectionList": [
            inj("EText", "title", R + "/Top/Title"), inj("EText", "napping", R + "/Top/Napping"),
            inj("EButton", "back", R + "/Back"), inj("EText", "backLabel", R + "/Back/Label")]}}], [
        node("Top", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -12], "sizeDelta": [-24, 96]},
             [image("pill", True, raycast=False)], [
            node("Title", {"anchorMin": [0, 0.5], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, [text("Cat house", 30, WHITE)]),
            node("Napping", {"anchorMin": [0, 0], "anchorMax": [1, 0.5], "sizeDelta": [0, 0], "anchoredPosition": [0, 6]}, [text("", 18, [1, 0.93, 0.8])])]),
        node("Back", at([0.5, 0], [0, 64], [320, 84]), [image("button_blue", True), button(R + "/Back")], [
            node("Icon", at([0, 0.5], [42, 3], [44, 44]), [image("heart", raycast=False)]),
            node("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [20, 3], "sizeDelta": [-60, 0]}, [text("Back", 26, WHITE)])])])

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Assets", "UI")

def compact(n, ind=""):
    d = lambda v: json.dumps(v, ensure_ascii=False)
    head = [f'"name": {d(n["name"])}']
    if "active" in n: head.append(f'"active": {d(n["active"])}')
    head.append(f'"transform": {d(n["transform"])}')
    lines = [ind + "{ " + ", ".join(head)]
    if "components" in n:
        comps = [ind + "    " + d(c) for c in n["components"]]
        lines[-1] += ","
        lines.append(ind + '  "components": [')
        lines.append(",\n".join(comps) + "]")
    if "children" in n:
        lines[-1] += ","
        lines.append(ind + '  "children": [')
        lines.append(",\n".join(compact(c, ind + "    ") for c in n["children"]) + "]")
    lines[-1] += " }"
    return "\n".join(lines)

for name, tree in (("MainWindow", main_window()), ("ShopWindow", shop_window()), ("HouseWindow", house_window())):
    with open(os.path.join(OUT, name + ".prefab"), "w") as f:
        f.write(compact(tree) + "\n")
    json.load(open(os.path.join(OUT, name + ".prefab")))
