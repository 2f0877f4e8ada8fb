// The diet partner's scene documents, served by the stand-in in place of the partner's own server
// (unsigned, no token, no envelope; the app reaches them at its partner address):
//   GET /open/scene/recipe?tizhi=<letters>   seasonal dishes (dish form)
//   GET /open/scene/soup?tizhi=<letters>     soups and porridges (dish form)
//   GET /open/scene/shuiguo                  fruit (food form; answered as text/html, as the partner does)
//   GET /open/scene/rou                      meat (food form)
// A constitution without a document of its own ("" included) gets the general one. Picture
// addresses are absolute, on the host the request came to.
#include "Discovery.h"
#include "Resources.h"
#include "Season.h"

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <vector>

namespace bexo::server {

namespace {

using nlohmann::json;
using Tag = std::array<std::string_view, 3>;  // tagName, tagTitle, desc

struct Food {
  int id;
  std::string_view name;
  std::vector<Tag> tags;
  std::string_view choose, desc, nutrient, xing, avoid;  // "xing" "" is left out of the document
};

struct Dish {
  int id;
  std::string_view name;
  std::vector<std::string_view> tags;
  std::string_view introduction;
  std::vector<int> foods;
  std::vector<std::string_view> steps;
  std::vector<std::pair<std::string_view, std::string_view>> notes;
};

struct List {
  std::string_view title;  // "" leaves "listTitle" out
  std::vector<int> items;
};

struct Scene {
  std::string_view title;
  std::string_view picture;  // under /u/partner/scene/
  std::vector<List> lists;
};

const std::vector<Food>& foods() {
  static const std::vector<Food> table = {
      {1,
       "山药",
       {{"宜", "气虚质", "健脾益气"}},
       "表皮光滑、断面雪白黏液多的为佳",
       "山药药食两用，可蒸可炖",
       "含黏蛋白、淀粉酶和多种氨基酸",
       "性平，味甘",
       "大便燥结者少吃"},
      {2,
       "木耳",
       {{"宜", "血瘀质", "活血通络"}},
       "朵大肉厚、泡发后有弹性的为佳",
       "黑木耳口感爽脆，适合凉拌与快炒",
       "富含铁、膳食纤维和木耳多糖",
       "",
       "泡发时间不宜过长"},
      {3,
       "胡萝卜",
       {{"宜", "平和质", "养肝明目"}},
       "颜色橙红、表皮光滑的为佳",
       "胡萝卜生熟皆宜，油炒更利吸收",
       "富含胡萝卜素和膳食纤维",
       "性平，味甘",
       "不宜与大量酒同食"},
      {4,
       "菠菜",
       {{"宜", "阴虚质", "养血润燥"}},
       "叶片翠绿、根部微红的为佳",
       "菠菜焯水后再炒可去草酸",
       "富含铁、叶酸和维生素K",
       "性凉，味甘",
       "结石患者少吃"},
      {5,
       "大蒜",
       {{"宜", "痰湿质", "温中化湿"}},
       "蒜瓣饱满、无发芽的为佳",
       "大蒜多作调味，拍碎后放置片刻再用",
       "含大蒜素和硒",
       "性温，味辛",
       "阴虚火旺者少吃"},
      {6,
       "番茄",
       {{"宜", "湿热质", "清热生津"}},
       "果实圆润、颜色红亮的为佳",
       "番茄生吃爽口，熟吃番茄红素更易吸收",
       "富含番茄红素和维生素C",
       "",
       "空腹不宜多吃"},
      {7,
       "鸡蛋",
       {{"宜", "气虚质", "补益气血"}},
       "蛋壳粗糙、摇晃无声的较新鲜",
       "鸡蛋煮、蒸、炒皆可",
       "优质蛋白质和卵磷脂",
       "性平，味甘",
       "每天一到两个为宜"},
      {8,
       "鸡肉",
       {{"宜", "气虚质", "温中益气"}, {"忌", "湿热质", "易助湿热"}},
       "肉色粉嫩、按压回弹的为佳",
       "鸡肉宜炖宜蒸，去皮更清淡",
       "优质蛋白质，脂肪含量低",
       "性温，味甘",
       "感冒发热时少吃"},
      {9,
       "香菇",
       {{"宜", "气虚质", "扶正补虚"}},
       "菇盖厚实、菌褶整齐的为佳",
       "香菇鲜香，适合炖汤与蒸菜",
       "含香菇多糖和B族维生素",
       "",
       "痛风患者少吃"},
      {10,
       "牛肉",
       {{"宜", "气虚质", "补中益气"}, {"宜", "阳虚质", "强筋健骨"}},
       "色泽鲜红、纹理细密的为佳",
       "牛肉逆纹切片，口感更嫩",
       "富含蛋白质、铁和锌",
       "性平，味甘",
       "湿热体质不宜多吃"},
      {11,
       "芹菜",
       {{"宜", "湿热质", "清热平肝"}},
       "茎秆脆嫩、叶色鲜绿的为佳",
       "芹菜叶营养更丰富，不要丢掉",
       "富含膳食纤维和钾",
       "性凉，味甘辛",
       "脾胃虚寒者少吃"},
      {12,
       "鲈鱼",
       {{"宜", "气虚质", "健脾益肾"}},
       "眼睛明亮、鳃色鲜红的为佳",
       "鲈鱼肉质细嫩，清蒸最能保留鲜味",
       "优质蛋白质和DHA",
       "",
       "皮肤病发作时少吃"},
      {13,
       "生姜",
       {{"宜", "阳虚质", "温中散寒"}},
       "块大饱满、质地坚实的为佳",
       "生姜去腥提味，早上吃更相宜",
       "含姜辣素和挥发油",
       "性温，味辛",
       "阴虚内热者少吃"},
      {14,
       "黄瓜",
       {{"宜", "湿热质", "清热利水"}},
       "顶花带刺、粗细均匀的较新鲜",
       "黄瓜拍碎凉拌更入味",
       "含水分多，热量低",
       "性凉，味甘",
       "脾胃虚寒者少吃"},
      {15,
       "西兰花",
       {{"宜", "平和质", "健脑壮骨"}},
       "花球紧密、颜色深绿的为佳",
       "西兰花焯水时间不宜过长",
       "富含维生素C和萝卜硫素",
       "",
       "甲状腺疾病患者适量"},
      {16,
       "冬瓜",
       {{"宜", "痰湿质", "利水消肿"}, {"宜", "湿热质", "清热祛湿"}},
       "表皮有白霜、肉质厚实的为佳",
       "冬瓜连皮煮汤，利水效果更好",
       "含水分多，几乎不含脂肪",
       "性凉，味甘淡",
       "阳虚体质少吃"},
      {17,
       "虾",
       {{"宜", "阳虚质", "补肾壮阳"}},
       "虾身完整、壳有光泽的为佳",
       "虾宜白灼或清炒",
       "优质蛋白质和钙",
       "性温，味甘",
       "过敏体质慎吃"},
      {18,
       "白萝卜",
       {{"宜", "痰湿质", "下气消食"}},
       "根形圆整、掂着沉手的为佳",
       "白萝卜生吃清脆，炖汤清甜",
       "含芥子油和膳食纤维",
       "",
       "服补药期间少吃"},
      {19,
       "排骨",
       {{"宜", "阴虚质", "滋阴润燥"}},
       "肉色鲜红、骨头细的为佳",
       "排骨先焯水再炖，汤色更清",
       "蛋白质、脂肪和钙",
       "性平，味甘咸",
       "高血脂者少吃"},
      {20,
       "薏米",
       {{"宜", "痰湿质", "健脾渗湿"}, {"宜", "湿热质", "清热排脓"}},
       "颗粒饱满、色泽白亮的为佳",
       "薏米先浸泡两小时更易煮软",
       "含薏苡仁酯和膳食纤维",
       "性凉，味甘淡",
       "孕妇慎吃"},
      {21,
       "红豆",
       {{"宜", "痰湿质", "利水除湿"}},
       "颗粒饱满、颜色暗红的为佳",
       "红豆与薏米同煮祛湿",
       "富含钾和膳食纤维",
       "",
       "尿频者少吃"},
      {22,
       "大米",
       {{"宜", "平和质", "补中益气"}},
       "米粒完整、有清香的为佳",
       "大米煮粥最养胃",
       "碳水化合物和B族维生素",
       "性平，味甘",
       "糖尿病患者控制分量"},
      {23,
       "南瓜",
       {{"宜", "气虚质", "补中益气"}},
       "瓜梗坚硬、外皮深色的为佳",
       "南瓜蒸、煮、做粥皆宜",
       "富含胡萝卜素和果胶",
       "性温，味甘",
       "湿热体质少吃"},
      {24,
       "红枣",
       {{"宜", "气虚质", "补血安神"}},
       "皮色紫红、肉厚核小的为佳",
       "红枣掰开煮，更易出味",
       "富含维生素C和铁",
       "性温，味甘",
       "湿热体质少吃"},
      {25,
       "黄芪",
       {{"宜", "气虚质", "补气固表"}},
       "切片断面黄白、有豆香的为佳",
       "黄芪多用来炖汤煮粥",
       "含黄芪多糖和皂苷",
       "性微温，味甘",
       "感冒发热时不宜"},
      {26,
       "陈皮",
       {{"宜", "痰湿质", "理气化痰"}, {"宜", "气郁质", "理气健脾"}},
       "年份久、香气浓的为佳",
       "陈皮泡水或入汤皆可",
       "含挥发油和橙皮苷",
       "",
       "阴虚燥咳者少吃"},
      {27,
       "鲫鱼",
       {{"宜", "痰湿质", "健脾利湿"}},
       "鱼鳞完整、鱼身有光泽的为佳",
       "鲫鱼先煎后煮，汤色奶白",
       "优质蛋白质",
       "性平，味甘",
       "刺多，老人孩子小心"},
      {28,
       "豆腐",
       {{"宜", "阴虚质", "清热润燥"}},
       "色泽白净、有豆香的为佳",
       "豆腐炖、煎、拌皆宜",
       "植物蛋白和钙",
       "",
       "痛风发作期少吃"},
      {29,
       "小米",
       {{"宜", "气虚质", "和胃安眠"}},
       "颗粒均匀、色泽金黄的为佳",
       "小米熬粥上层米油最养人",
       "B族维生素和色氨酸",
       "性凉，味甘咸",
       "胃寒者加姜同煮"},
      {30,
       "猪肉",
       {{"宜", "阴虚质", "滋阴润燥"}},
       "肉色淡红、脂肪洁白的为佳",
       "瘦肉切丝滑炒，五花肉宜炖",
       "蛋白质和B族维生素",
       "性平，味甘咸",
       "痰湿体质少吃肥肉"},
      {31,
       "苹果",
       {{"宜", "平和质", "生津润肺"}},
       "表皮光亮、掂着沉手的为佳",
       "苹果连皮吃，膳食纤维更多",
       "果胶和钾",
       "性平，味甘酸",
       "胃酸多者饭后吃"},
      {32,
       "香蕉",
       {{"宜", "阴虚质", "润肠通便"}},
       "果皮金黄、带少量斑点的最甜",
       "香蕉熟透再吃，不涩口",
       "富含钾和镁",
       "",
       "脾胃虚寒者少吃"},
      {33,
       "草莓",
       {{"宜", "湿热质", "清热生津"}},
       "颜色鲜红、果蒂翠绿的为佳",
       "草莓用淡盐水浸泡后冲洗",
       "维生素C含量高",
       "性凉，味甘酸",
       "一次不宜吃太多"},
      {34,
       "樱桃",
       {{"宜", "气虚质", "补中益气"}},
       "果梗青绿、果皮紧致的为佳",
       "樱桃洗净即食，不宜久放",
       "含铁量高",
       "性温，味甘",
       "阴虚火旺者少吃"},
      {35,
       "橙子",
       {{"宜", "气郁质", "理气开胃"}},
       "果皮细薄、掂着沉手的为佳",
       "橙子整个吃比榨汁更好",
       "维生素C和类黄酮",
       "",
       "空腹不宜多吃"},
      {36,
       "猕猴桃",
       {{"宜", "湿热质", "清热止渴"}},
       "果形饱满、手捏微软的可吃",
       "猕猴桃与苹果同放可催熟",
       "维生素C之王",
       "性寒，味甘酸",
       "脾胃虚寒者少吃"},
      {37,
       "梨",
       {{"宜", "阴虚质", "润肺止咳"}},
       "果皮细薄、无疤痕的为佳",
       "梨生吃清热，蒸煮润肺",
       "水分多，含果糖",
       "性凉，味甘",
       "风寒咳嗽者少吃"},
      {38,
       "柚子",
       {{"宜", "痰湿质", "化痰止咳"}},
       "上尖下宽、掂着沉手的为佳",
       "柚子皮可以煮水或做糖",
       "维生素C和柚皮苷",
       "",
       "服药期间先问医生"},
      {39,
       "葡萄",
       {{"宜", "气虚质", "补气血"}},
       "果粒饱满、带白霜的为佳",
       "葡萄连皮吃，抗氧化物更多",
       "葡萄糖和白藜芦醇",
       "性平，味甘酸",
       "糖尿病患者少吃"},
      {40,
       "枇杷",
       {{"宜", "阴虚质", "润肺止咳"}},
       "果皮金黄、有茸毛的为佳",
       "枇杷剥皮即食",
       "胡萝卜素和有机酸",
       "性凉，味甘酸",
       "脾虚便溏者少吃"},
      {41,
       "羊肉",
       {{"宜", "阳虚质", "温补肾阳"}, {"忌", "阴虚质", "易生内热"}},
       "肉色鲜红、脂肪洁白的为佳",
       "羊肉冬季炖汤最宜",
       "蛋白质和铁",
       "性温，味甘",
       "湿热体质少吃"},
      {42,
       "鸭肉",
       {{"宜", "阴虚质", "滋阴养胃"}},
       "皮色淡白、肉质紧实的为佳",
       "鸭肉与冬瓜同炖清热",
       "蛋白质和不饱和脂肪酸",
       "",
       "阳虚体质少吃"},
  };
  return table;
}

const std::vector<Dish>& dishes() {
  static const std::vector<Dish> table = {
      {1,
       "山药炒木耳",
       {"健脾", "低脂"},
       "山药健脾，木耳清肠，一道清爽的家常小炒。",
       {1, 2, 3},
       {"山药去皮切片，泡在清水里防止变黑", "木耳泡发后撕成小朵", "热锅少油，先炒胡萝卜片",
        "放入山药和木耳翻炒两分钟，加盐出锅"},
       {{"烹饪技巧", "山药去皮时戴手套，以免手痒"}, {"搭配建议", "配一碗小米粥，早餐更养胃"}}},
      {2,
       "清炒菠菜",
       {"补铁", "高纤"},
       "春季菠菜最嫩，大火快炒保留翠绿。",
       {4, 5},
       {"菠菜洗净，焯水十秒捞出", "大蒜切末", "热油爆香蒜末，倒入菠菜大火翻炒", "加盐调味即可"},
       {{"小贴士", "焯水可以去掉大部分草酸"}}},
      {3,
       "番茄炒蛋",
       {"快手", "补蛋白"},
       "酸甜下饭的国民家常菜。",
       {6, 7},
       {"番茄切块，鸡蛋打散", "鸡蛋炒至凝固盛出", "番茄炒出汁，倒回鸡蛋翻匀", "加少许盐和糖调味"},
       {{"烹饪技巧", "番茄先用开水烫一下，去皮更方便"}}},
      {4,
       "香菇蒸鸡",
       {"补气", "少油"},
       "鸡肉吸饱香菇的鲜味，蒸制少油更健康。",
       {8, 9, 13},
       {"鸡肉切块，用姜丝、生抽腌十五分钟", "香菇泡软切片铺在盘底", "鸡肉码在香菇上", "大火蒸二十分钟"},
       {{"搭配建议", "蒸出的汤汁拌饭很香"}, {"适宜人群", "气虚、容易疲劳的人"}}},
      {5,
       "芹菜炒牛肉",
       {"补铁", "高蛋白"},
       "牛肉滑嫩、芹菜爽脆，补铁又开胃。",
       {10, 11, 13},
       {"牛肉逆纹切丝，加生抽和淀粉抓匀", "芹菜切段", "热油滑炒牛肉至变色盛出", "炒芹菜后倒回牛肉，加盐翻匀"},
       {{"烹饪技巧", "牛肉下锅前加一勺油封住水分"}}},
      {6,
       "清蒸鲈鱼",
       {"低脂", "高蛋白"},
       "清蒸最能保留鲈鱼的鲜嫩。",
       {12, 13},
       {"鲈鱼处理干净，两面划刀", "鱼身铺姜丝", "水开后蒸八分钟", "倒掉蒸鱼水，淋蒸鱼豉油和热油"},
       {{"小贴士", "蒸鱼时间按鱼的大小增减"}}},
      {7,
       "凉拌黄瓜",
       {"清爽", "低卡"},
       "拍黄瓜清热解暑，五分钟上桌。",
       {14, 5},
       {"黄瓜拍裂切段", "大蒜切末", "加醋、盐、香油拌匀"},
       {{"小贴士", "拌好后静置五分钟更入味"}}},
      {8,
       "蒜蓉西兰花",
       {"高纤", "护眼"},
       "翠绿爽脆，蒜香浓郁。",
       {15, 5},
       {"西兰花掰小朵，淡盐水浸泡", "焯水一分钟捞出", "蒜末爆香后倒入西兰花翻炒", "加盐出锅"},
       {{"烹饪技巧", "焯水时加几滴油，颜色更绿"}}},
      {9,
       "冬瓜炒虾仁",
       {"利水", "高蛋白"},
       "冬瓜清润，虾仁鲜甜，清淡又营养。",
       {16, 17, 13},
       {"冬瓜去皮切片", "虾仁去虾线，用姜片腌五分钟", "先炒虾仁至变色", "加入冬瓜炒软，加盐调味"},
       {{"适宜人群", "水肿、痰湿体质的人"}}},
      {10,
       "白萝卜炖排骨",
       {"润燥", "暖胃"},
       "萝卜吸饱排骨汤汁，软糯清甜。",
       {18, 19, 13},
       {"排骨冷水下锅焯水", "白萝卜切块", "排骨加姜片炖四十分钟", "放入萝卜再炖二十分钟，加盐"},
       {{"小贴士", "萝卜最后放，口感不烂"}}},
      {11,
       "薏米红豆饭",
       {"祛湿", "粗粮"},
       "把祛湿的薏米红豆煮进米饭里。",
       {20, 21, 22},
       {"薏米和红豆提前浸泡一夜", "与大米混合，按平时煮饭的水量多加一些水", "用电饭煲煮熟"},
       {{"小贴士", "粗粮饭不易消化，细嚼慢咽"}}},
      {12,
       "红枣蒸南瓜",
       {"补气", "甜品"},
       "不加糖也香甜的蒸菜。",
       {23, 24},
       {"南瓜去皮切块摆盘", "红枣去核放在南瓜上", "大火蒸十五分钟"},
       {{"适宜人群", "气虚、手脚冰凉的人"}}},
      {13,
       "黄芪炖鸡",
       {"补气", "滋补"},
       "黄芪补气，鸡肉温中，适合体虚乏力时吃。",
       {8, 25, 24, 13},
       {"鸡肉切块焯水", "黄芪、红枣洗净", "所有材料放入砂锅，加足量清水", "小火炖一个半小时，加盐"},
       {{"注意", "感冒发热时不宜吃"}, {"搭配建议", "喝汤吃肉，一周一到两次"}}},
      {14,
       "陈皮冬瓜",
       {"化痰", "清淡"},
       "陈皮理气，冬瓜利水，适合痰湿体质。",
       {16, 26},
       {"陈皮泡软切丝", "冬瓜去皮切块", "冬瓜与陈皮同炒，加少许水焖软", "加盐出锅"},
       {{"小贴士", "陈皮不宜放太多，以免发苦"}}},
      {21,
       "山药排骨汤",
       {"健脾", "润燥"},
       "山药软糯，汤汁清甜。",
       {1, 19, 13},
       {"排骨焯水", "山药去皮切段", "排骨加姜片炖一小时", "放入山药再炖半小时，加盐"},
       {{"小贴士", "山药最后放，不易煮散"}}},
      {22,
       "冬瓜薏米汤",
       {"祛湿", "消肿"},
       "夏季祛湿的经典汤品。",
       {16, 20},
       {"薏米浸泡两小时", "冬瓜连皮切块", "薏米先煮半小时", "放入冬瓜煮二十分钟，加盐"},
       {{"适宜人群", "痰湿、湿热体质的人"}}},
      {23,
       "番茄蛋花汤",
       {"快手", "开胃"},
       "十分钟的酸鲜小汤。",
       {6, 7},
       {"番茄切块炒出汁", "加水煮开", "淋入蛋液，搅出蛋花", "加盐和葱花"},
       {{"小贴士", "蛋液要细细淋入，蛋花才漂亮"}}},
      {24,
       "鲫鱼豆腐汤",
       {"高蛋白", "健脾"},
       "奶白浓汤，鲜美暖胃。",
       {27, 28, 13},
       {"鲫鱼两面煎黄", "加开水大火煮至汤白", "放入豆腐块煮十分钟", "加盐调味"},
       {{"烹饪技巧", "一定要加开水，汤才会白"}}},
      {25,
       "小米南瓜粥",
       {"养胃", "补气"},
       "金黄香甜，早餐最宜。",
       {29, 23},
       {"小米淘洗干净", "南瓜切小块", "一起下锅煮开后转小火", "熬三十分钟至黏稠"},
       {{"小贴士", "熬粥时常搅拌，防止粘锅"}}},
      {26,
       "红枣山药粥",
       {"补血", "健脾"},
       "软糯清甜，补气养血。",
       {24, 1, 22},
       {"大米淘洗后浸泡半小时", "山药切丁，红枣去核", "所有材料下锅煮开", "小火熬四十分钟"},
       {{"适宜人群", "气虚、面色少华的人"}}},
      {27,
       "皮蛋瘦肉粥",
       {"暖胃", "家常"},
       "广式早餐经典。",
       {30, 22},
       {"瘦肉切丝，用盐腌一下", "大米加水熬成粥底", "放入肉丝和皮蛋丁煮五分钟", "加盐和葱花"},
       {{"小贴士", "粥底熬得越久越绵滑"}}},
      {28,
       "薏米红豆粥",
       {"祛湿", "利水"},
       "祛湿消肿的家常粥。",
       {20, 21},
       {"薏米和红豆浸泡一夜", "加足量水大火煮开", "转小火熬一小时至开花"},
       {{"注意", "孕妇慎吃"}}},
      {29,
       "黄芪鸡汤",
       {"补气", "固表"},
       "益气固表，换季时常喝。",
       {8, 25, 24},
       {"鸡肉焯水", "黄芪、红枣洗净", "所有材料炖一个半小时", "加盐调味"},
       {{"注意", "感冒发热时不宜喝"}}},
      {30,
       "陈皮白萝卜汤",
       {"理气", "消食"},
       "饭后胀满时喝一碗。",
       {18, 26},
       {"白萝卜切块", "陈皮泡软", "一起煮二十分钟", "加盐调味"},
       {{"小贴士", "与补药同服时先问医生"}}},
  };
  return table;
}

// Documents by scene, then by "tizhi"; the "" entry is the general one.
const std::map<std::string, std::map<std::string, Scene>>& scenes() {
  static const std::map<std::string, std::map<std::string, Scene>> table = {
      {"recipe",
       {{"",
         {"应季食单", "recipe", {{"{季}推荐", {1, 2, 3, 4, 5}}, {"家常快手菜", {6, 7, 8, 9}}, {"", {10, 11, 12, 13}}}}},
        {"B,E", {"应季食单·气虚痰湿", "recipe", {{"补气健脾", {12, 13, 1, 4}}, {"祛湿化痰", {11, 14, 9, 7}}}}}}},
      {"soup",
       {{"", {"汤粥补水", "soup", {{"滋补汤品", {21, 23, 24, 29}}, {"养胃粥品", {25, 26, 27, 28}}}}},
        {"B,E", {"汤粥补水·气虚痰湿", "soup", {{"益气汤粥", {29, 21, 26, 25}}, {"祛湿汤粥", {22, 28, 30, 24}}}}}}},
      {"shuiguo",
       {{"", {"水果超人", "shuiguo", {{"当季水果", {31, 33, 34, 35, 36, 39}}, {"润燥水果", {37, 38, 40, 32}}}}}}},
      {"rou", {{"", {"无肉不欢", "rou", {{"畜肉", {10, 41, 30, 19}}, {"禽肉与水产", {8, 42, 12, 17, 27}}}}}}},
  };
  return table;
}

const Food& food(int id) {
  for (const Food& f : foods()) {
    if (f.id == id) return f;
  }
  throw std::logic_error("partner food " + std::to_string(id) + " missing");
}

const Dish& dish(int id) {
  for (const Dish& d : dishes()) {
    if (d.id == id) return d;
  }
  throw std::logic_error("partner dish " + std::to_string(id) + " missing");
}

// Each dish and food has its own picture (tools/make_demo_art).
std::string picturePath(std::string_view kind, int id) {
  return "/u/partner/" + std::string(kind) + "/" + std::to_string(id) + ".png";
}

std::string picture(const Call& call, std::string_view kind, int id) { return call.origin + picturePath(kind, id); }

json foodTags(const Food& f) {
  json tags = json::array();
  for (const Tag& t : f.tags) tags.push_back({{"tagName", t[0]}, {"tagTitle", t[1]}, {"desc", t[2]}});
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

json dishItem(const Call& call, const Dish& d) {
  json foodItems = json::array();
  for (int id : d.foods) {
    const Food& f = food(id);
    json item = {{"imageUrl", picture(call, "food", f.id)}, {"foodName", f.name}};
    addFoodRows(item, f);
    foodItems.push_back(std::move(item));
  }
  json notes = json::array();
  for (const auto& [title, content] : d.notes) notes.push_back({{"title", title}, {"content", content}});
  json tags = json::array();
  for (std::string_view t : d.tags) tags.push_back({{"tagTitle", t}});
  return {{"imageUrl", picture(call, "dish", d.id)},
          {"itemTitle", d.name},
          {"itemTags", tags},
          {"itemContent",
           {{"introduction", d.introduction}, {"foodItems", foodItems}, {"steps", d.steps}, {"foodDescs", notes}}}};
}

json foodItem(const Call& call, const Food& f) {
  json tags = json::array();
  for (const Tag& t : f.tags) tags.push_back({{"tagTitle", std::string(t[0]) + std::string(t[1])}});
  json content = json::object();
  addFoodRows(content, f);
  return {
      {"imageUrl", picture(call, "food", f.id)}, {"itemTitle", f.name}, {"itemTags", tags}, {"itemContent", content}};
}

// A list titled "{季}推荐" recommends for the season it is served in.
Reply sceneDocument(Call& call, Context& ctx, const std::string& name, bool dishForm, std::string contentType) {
  const auto& byCode = scenes().at(name);
  auto it = byCode.find(call.param("tizhi"));
  const Scene& scene = it == byCode.end() ? byCode.at("") : it->second;
  json lists = json::array();
  for (const List& list : scene.lists) {
    json items = json::array();
    for (int id : list.items) items.push_back(dishForm ? dishItem(call, dish(id)) : foodItem(call, food(id)));
    json entry = {{"items", items}};
    if (!list.title.empty()) entry["listTitle"] = season::withSeason(list.title, season::chinaMonth(ctx.now()));
    lists.push_back(std::move(entry));
  }
  json doc = {{"sceneTitle", scene.title},
              {"sceneImageUrl", call.origin + "/u/partner/scene/" + std::string(scene.picture) + ".png"},
              {"lists", lists}};
  return Reply::text(toJsonText(doc), std::move(contentType));
}

}  // namespace

namespace partner {

std::vector<std::string> picturePaths() {
  std::vector<std::string> paths;
  for (const auto& [name, byCode] : scenes()) paths.push_back("/u/partner/scene/" + name + ".png");
  for (const Dish& d : dishes()) paths.push_back(picturePath("dish", d.id));
  for (const Food& f : foods()) paths.push_back(picturePath("food", f.id));
  return paths;
}

}  // namespace partner

void addPartnerScene(Router& router) {
  const std::string json = "application/json; charset=utf-8";
  router.plain("GET", "/open/scene/recipe",
               [json](Call& call, Context& ctx) { return sceneDocument(call, ctx, "recipe", true, json); });
  router.plain("GET", "/open/scene/soup",
               [json](Call& call, Context& ctx) { return sceneDocument(call, ctx, "soup", true, json); });
  router.plain("GET", "/open/scene/shuiguo",
               [](Call& call, Context& ctx) { return sceneDocument(call, ctx, "shuiguo", false, "text/html; charset=utf-8"); });
  router.plain("GET", "/open/scene/rou",
               [json](Call& call, Context& ctx) { return sceneDocument(call, ctx, "rou", false, json); });
}

}  // namespace bexo::server
