// The diet partner's scene documents, served by the stand-in in place of the partner's own server
// (unsigned, no token, no envelope; the app reaches them at its partner address):
//   GET /open/scene/recipe?tizhi=<letters>   seasonal dishes (dish form)
//   GET /open/scene/soup?tizhi=<letters>     soups and porridges (dish form)
//   GET /open/scene/shuiguo                  fruit (food form; answered as text/html, as the partner does)
//   GET /open/scene/rou                      meat (food form)
// A constitution without a document of its own ("" included) gets the general one. Picture
// addresses are absolute, on the host the request came to.
//
// What the documents say is data, PartnerScene.json beside this file, built into the server and
// read and checked whole when the routes are added, so damaged data stops the server at start.
//   "foods":  {id, name, tags: [[advice, constitution, effect]...], choose, desc, nutrient, xing?, avoid}
//   "dishes": {id, name, tags, foods: [food id...], introduction, steps, notes: [[title, content]...]}
//   "scenes": {<scene>: {form: "dishes"|"foods", documents: {<tizhi>: {title, lists: [{title?, items}]}}}}
// A list's items are ids of the scene's form; a list titled "{季}推荐" recommends for the season
// it is served in; a scene's picture is /u/partner/scene/<scene>.png.
#include "Discovery.h"
#include "Resources.h"
#include "Season.h"

#include <nlohmann/json.hpp>

#include <array>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <vector>

namespace bexo::server {

namespace {

using nlohmann::json;

constexpr std::string_view kBuiltInData =
#include "PartnerSceneData.inc"
    ;

struct Food {
  std::string name;
  std::vector<std::array<std::string, 3>> tags;  // tagName, tagTitle, desc
  std::string choose, desc, nutrient, xing, avoid;  // "xing" "" is left out of the document
};

struct Dish {
  std::string name;
  std::vector<std::string> tags;
  std::string introduction;
  std::vector<int> foods;
  std::vector<std::string> steps;
  std::vector<std::array<std::string, 2>> notes;  // title, content
};

struct List {
  std::string title;  // "" leaves "listTitle" out
  std::vector<int> items;
};

struct Document {
  std::string title;
  std::vector<List> lists;
};

struct Scene {
  bool dishForm;
  std::map<std::string, Document> byTizhi;  // "" is the general one
};

struct SceneData {
  std::map<int, Food> foods;
  std::map<int, Dish> dishes;
  std::map<std::string, Scene> scenes;
};

struct Served {
  std::string_view scene;
  std::string_view contentType;
};

constexpr Served kServed[] = {{"recipe", "application/json; charset=utf-8"},
                              {"soup", "application/json; charset=utf-8"},
                              {"shuiguo", "text/html; charset=utf-8"},
                              {"rou", "application/json; charset=utf-8"}};

// Reads the data, naming the place of its first fault.
class Reader {
 public:
  SceneData read(std::string_view source) {
    json root;
    try {
      root = json::parse(source);
    } catch (const json::parse_error& e) {
      fail("", e.what());
    }
    object(root, "", {"foods", "dishes", "scenes"});
    SceneData data;
    for (const json& f : array(root, "foods", "", false)) {
      std::string at = "food " + idText(f);
      object(f, at, {"id", "name", "tags", "choose", "desc", "nutrient", "xing", "avoid"});
      Food food{text(f, "name", at), {}, text(f, "choose", at), text(f, "desc", at), text(f, "nutrient", at),
                f.contains("xing") ? text(f, "xing", at) : std::string(), text(f, "avoid", at)};
      for (const json& tag : array(f, "tags", at, true)) food.tags.push_back(texts<3>(tag, at + " tags"));
      if (!data.foods.emplace(id(f, at), std::move(food)).second) fail(at, "listed twice");
    }
    for (const json& d : array(root, "dishes", "", false)) {
      std::string at = "dish " + idText(d);
      object(d, at, {"id", "name", "tags", "introduction", "foods", "steps", "notes"});
      Dish dish{text(d, "name", at), {}, text(d, "introduction", at), {}, {}, {}};
      for (const json& t : array(d, "tags", at, true)) dish.tags.push_back(textOf(t, at + " tags"));
      for (const json& s : array(d, "steps", at, false)) dish.steps.push_back(textOf(s, at + " steps"));
      for (const json& n : array(d, "notes", at, true)) dish.notes.push_back(texts<2>(n, at + " notes"));
      for (const json& f : array(d, "foods", at, false)) {
        int foodId = idOf(f, at + " foods");
        if (!data.foods.count(foodId)) fail(at, "no food " + std::to_string(foodId));
        dish.foods.push_back(foodId);
      }
      if (!data.dishes.emplace(id(d, at), std::move(dish)).second) fail(at, "listed twice");
    }
    const json& scenes = field(root, "scenes", "");
    object(scenes, "scenes", {});
    for (const Served& served : kServed) {
      std::string name(served.scene);
      if (!scenes.contains(name)) fail("scenes", "no scene \"" + name + "\"");
    }
    for (const auto& [name, s] : scenes.items()) {
      std::string at = "scene " + name;
      if (!servedScene(name)) fail(at, "not served");
      object(s, at, {"form", "documents"});
      std::string form = text(s, "form", at);
      if (form != "dishes" && form != "foods") fail(at, "form \"" + form + "\" is neither \"dishes\" nor \"foods\"");
      Scene scene{form == "dishes", {}};
      const json& documents = field(s, "documents", at);
      object(documents, at + " documents", {});
      if (!documents.contains("")) fail(at, "no general document (\"\")");
      for (const auto& [tizhi, doc] : documents.items()) {
        std::string docAt = at + " document \"" + tizhi + "\"";
        object(doc, docAt, {"title", "lists"});
        Document document{text(doc, "title", docAt), {}};
        for (const json& l : array(doc, "lists", docAt, false)) {
          object(l, docAt + " list", {"title", "items"});
          List list{l.contains("title") ? text(l, "title", docAt + " list") : std::string(), {}};
          for (const json& item : array(l, "items", docAt + " list", false)) {
            int itemId = idOf(item, docAt + " items");
            if (scene.dishForm ? !data.dishes.count(itemId) : !data.foods.count(itemId))
              fail(docAt, "no " + std::string(scene.dishForm ? "dish " : "food ") + std::to_string(itemId));
            list.items.push_back(itemId);
          }
          document.lists.push_back(std::move(list));
        }
        scene.byTizhi.emplace(tizhi, std::move(document));
      }
      data.scenes.emplace(name, std::move(scene));
    }
    return data;
  }

 private:
  [[noreturn]] static void fail(const std::string& at, const std::string& what) {
    throw std::runtime_error("partner scene data (PartnerScene.json): " + (at.empty() ? "" : at + ": ") + what);
  }

  static bool servedScene(std::string_view name) {
    for (const Served& served : kServed) {
      if (served.scene == name) return true;
    }
    return false;
  }

  // An object with no keys but `keys` (none: any), so a misspelt key is a fault, not a gap.
  static void object(const json& v, const std::string& at, std::initializer_list<std::string_view> keys) {
    if (!v.is_object()) fail(at, "not an object");
    if (keys.size() == 0) return;
    for (const auto& [key, value] : v.items()) {
      bool known = false;
      for (std::string_view k : keys) known = known || k == key;
      if (!known) fail(at, "unknown key \"" + key + "\"");
    }
  }

  static const json& field(const json& o, const char* key, const std::string& at) {
    auto it = o.find(key);
    if (it == o.end()) fail(at, std::string("no \"") + key + "\"");
    return *it;
  }

  static const json& array(const json& o, const char* key, const std::string& at, bool mayBeEmpty) {
    const json& v = field(o, key, at);
    if (!v.is_array()) fail(at, std::string("\"") + key + "\" is not an array");
    if (v.empty() && !mayBeEmpty) fail(at, std::string("\"") + key + "\" is empty");
    return v;
  }

  static std::string textOf(const json& v, const std::string& at) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) fail(at, "a value is not a text: " + v.dump());
    return v.get<std::string>();
  }

  static std::string text(const json& o, const char* key, const std::string& at) {
    const json& v = field(o, key, at);
    if (!v.is_string() || v.get_ref<const std::string&>().empty())
      fail(at, std::string("\"") + key + "\" is not a text: " + v.dump());
    return v.get<std::string>();
  }

  template <std::size_t N>
  static std::array<std::string, N> texts(const json& v, const std::string& at) {
    if (!v.is_array() || v.size() != N) fail(at, "not " + std::to_string(N) + " texts: " + v.dump());
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = textOf(v[i], at);
    return out;
  }

  static int idOf(const json& v, const std::string& at) {
    if (!v.is_number_integer() || v.get<std::int64_t>() <= 0 || v.get<std::int64_t>() > 1'000'000)
      fail(at, "not an id: " + v.dump());
    return v.get<int>();
  }

  static int id(const json& o, const std::string& at) { return idOf(field(o, "id", at), at); }

  // The entry's id for naming it before it is checked.
  static std::string idText(const json& entry) {
    return entry.is_object() && entry.contains("id") ? entry["id"].dump() : "without an id";
  }
};

// Read once, when the routes are added at the server's start.
const SceneData& data() {
  static const SceneData read = Reader().read(kBuiltInData);
  return read;
}

// Each dish and food has its own picture (tools/make_demo_art).
std::string picturePath(std::string_view kind, int id) {
  return "/u/partner/" + std::string(kind) + "/" + std::to_string(id) + ".png";
}

std::string picture(const Call& call, std::string_view kind, int id) { return call.origin + picturePath(kind, id); }

json foodTags(const Food& f) {
  json tags = json::array();
  for (const auto& t : f.tags) tags.push_back({{"tagName", t[0]}, {"tagTitle", t[1]}, {"desc", t[2]}});
  return tags;
}

// The rows shared by the food form and FoodItem.
void addFoodRows(json& out, const Food& f) {
  out["foodTags"] = foodTags(f);
  out["choose"] = f.choose;
  out["desc"] = f.desc;
  out["nutrient"] = f.nutrient;
  if (!f.xing.empty()) out["xing"] = f.xing;
  out["avoid"] = f.avoid;
}

json dishItem(const Call& call, int dishId) {
  const Dish& d = data().dishes.at(dishId);
  json foodItems = json::array();
  for (int id : d.foods) {
    const Food& f = data().foods.at(id);
    json item = {{"imageUrl", picture(call, "food", id)}, {"foodName", f.name}};
    addFoodRows(item, f);
    foodItems.push_back(std::move(item));
  }
  json notes = json::array();
  for (const auto& [title, content] : d.notes) notes.push_back({{"title", title}, {"content", content}});
  json tags = json::array();
  for (const std::string& t : d.tags) tags.push_back({{"tagTitle", t}});
  return {{"imageUrl", picture(call, "dish", dishId)},
          {"itemTitle", d.name},
          {"itemTags", tags},
          {"itemContent",
           {{"introduction", d.introduction}, {"foodItems", foodItems}, {"steps", d.steps}, {"foodDescs", notes}}}};
}

json foodItem(const Call& call, int foodId) {
  const Food& f = data().foods.at(foodId);
  json tags = json::array();
  for (const auto& t : f.tags) tags.push_back({{"tagTitle", t[0] + t[1]}});
  json content = json::object();
  addFoodRows(content, f);
  return {{"imageUrl", picture(call, "food", foodId)}, {"itemTitle", f.name}, {"itemTags", tags}, {"itemContent", content}};
}

Reply sceneDocument(Call& call, Context& ctx, const std::string& name, std::string contentType) {
  const Scene& scene = data().scenes.at(name);
  auto it = scene.byTizhi.find(call.param("tizhi"));
  const Document& document = it == scene.byTizhi.end() ? scene.byTizhi.at("") : it->second;
  json lists = json::array();
  for (const List& list : document.lists) {
    json items = json::array();
    for (int id : list.items) items.push_back(scene.dishForm ? dishItem(call, id) : foodItem(call, id));
    json entry = {{"items", items}};
    if (!list.title.empty()) entry["listTitle"] = season::withSeason(list.title, season::chinaMonth(ctx.now()));
    lists.push_back(std::move(entry));
  }
  json doc = {{"sceneTitle", document.title},
              {"sceneImageUrl", call.origin + "/u/partner/scene/" + name + ".png"},
              {"lists", lists}};
  return Reply::text(toJsonText(doc), std::move(contentType));
}

}  // namespace

namespace partner {

std::string_view builtInData() { return kBuiltInData; }

void checkData(std::string_view text) { Reader().read(text); }

std::vector<std::string> picturePaths() {
  std::vector<std::string> paths;
  for (const auto& [name, scene] : data().scenes) paths.push_back("/u/partner/scene/" + name + ".png");
  for (const auto& [id, dish] : data().dishes) paths.push_back(picturePath("dish", id));
  for (const auto& [id, food] : data().foods) paths.push_back(picturePath("food", id));
  return paths;
}

}  // namespace partner

void addPartnerScene(Router& router) {
  data();  // damaged data stops the server here rather than failing a request later
  for (const Served& served : kServed) {
    router.plain("GET", "/open/scene/" + std::string(served.scene),
                 [name = std::string(served.scene), type = std::string(served.contentType)](Call& call, Context& ctx) {
                   return sceneDocument(call, ctx, name, type);
                 });
  }
}

}  // namespace bexo::server
