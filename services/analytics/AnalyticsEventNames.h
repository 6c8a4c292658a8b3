/*
 * Gives the AppsFlyer event and parameter names as compile-time C strings, so that a mistyped name
 * fails to compile instead of reaching the service as an unknown event. Event names go in as the
 * first argument of TrackEvent and parameter names as keys of its value map; both convert to
 * std::string there. All() offers the same constants as pairs for code that has to walk or search
 * them.
 */
#pragma once
// The AppsFlyer standard event and parameter names, as scripts pass them to
// AppsFlyerObject.TrackEvent. Names and values are fixed by the service, misspellings included.
#include <array>
#include <string_view>
#include <utility>

namespace tavimoor {

// The constants are implicitly inline, so they need no definition in a source file. Compare them
// by text, for example through std::string_view, because == on two const char* compares addresses.
// The array size 61 is part of the return type of All(), so adding or removing a constant means
// changing that number too.
class AnalyticsEventNames {
public:
    static constexpr const char* LEVEL_ACHIEVED = "af_level_achieved";
    static constexpr const char* ADD_PAYMENT_INFO = "af_add_payment_info";
    static constexpr const char* ADD_TO_CART = "af_add_to_cart";
    // The value writes "wishlist" as one word although the constant splits it, so values can't be
    // derived by lowercasing the names.
    static constexpr const char* ADD_TO_WISH_LIST = "af_add_to_wishlist";
    static constexpr const char* COMPLETE_REGISTRATION = "af_complete_registration";
    static constexpr const char* TUTORIAL_COMPLETION = "af_tutorial_completion";
    static constexpr const char* INITIATED_CHECKOUT = "af_initiated_checkout";
    static constexpr const char* PURCHASE = "af_purchase";
    static constexpr const char* RATE = "af_rate";
    static constexpr const char* SEARCH = "af_search";
    // The constant is singular but the value sent is plural.
    static constexpr const char* SPENT_CREDIT = "af_spent_credits";
    static constexpr const char* ACHIEVEMENT_UNLOCKED = "af_achievement_unlocked";
    static constexpr const char* CONTENT_VIEW = "af_content_view";
    static constexpr const char* TRAVEL_BOOKING = "af_travel_booking";
    static constexpr const char* SHARE = "af_share";
    static constexpr const char* INVITE = "af_invite";
    static constexpr const char* LOGIN = "af_login";
    static constexpr const char* RE_ENGAGE = "af_re_engage";
    static constexpr const char* UPDATE = "af_update";
    static constexpr const char* OPENED_FROM_PUSH_NOTIFICATION = "af_opened_from_push_notification";
    static constexpr const char* LOCATION_CHANGED = "af_location_changed";
    static constexpr const char* LOCATION_COORDINATES = "af_location_coordinates";
    static constexpr const char* ORDER_ID = "af_order_id";
    // A parameter, not an event: it carries the level reached alongside LEVEL_ACHIEVED.
    static constexpr const char* LEVEL = "af_level";
    static constexpr const char* SCORE = "af_score";
    static constexpr const char* SUCCESS = "af_success";
    static constexpr const char* PRICE = "af_price";
    static constexpr const char* CONTENT_TYPE = "af_content_type";
    static constexpr const char* CONTENT_ID = "af_content_id";
    static constexpr const char* CONTENT_LIST = "af_content_list";
    static constexpr const char* CURRENCY = "af_currency";
    static constexpr const char* QUANTITY = "af_quantity";
    // Only the constant is misspelt; the value sent is spelt correctly. The same holds for
    // PAYMENT_INFO_AVAILIBLE below.
    static constexpr const char* REGSITRATION_METHOD = "af_registration_method";
    static constexpr const char* PAYMENT_INFO_AVAILIBLE = "af_payment_info_available";
    static constexpr const char* MAX_RATING_VALUE = "af_max_rating_value";
    static constexpr const char* RATING_VALUE = "af_rating_value";
    static constexpr const char* SEARCH_STRING = "af_search_string";
    static constexpr const char* DATE_A = "af_date_a";
    static constexpr const char* DATE_B = "af_date_b";
    static constexpr const char* DESTINATION_A = "af_destination_a";
    static constexpr const char* DESTINATION_B = "af_destination_b";
    static constexpr const char* DESCRIPTION = "af_description";
    // Legal as an identifier because C++ keywords are case-sensitive.
    static constexpr const char* CLASS = "af_class";
    static constexpr const char* EVENT_START = "af_event_start";
    static constexpr const char* EVENT_END = "af_event_end";
    // This value and the next are abbreviated, to "af_lat" and "af_long", so searching for the
    // full words won't find them.
    static constexpr const char* LATITUDE = "af_lat";
    static constexpr const char* LONGTITUDE = "af_long";
    static constexpr const char* CUSTOMER_USER_ID = "af_customer_user_id";
    static constexpr const char* VALIDATED = "af_validated";
    static constexpr const char* REVENUE = "af_revenue";
    static constexpr const char* RECEIPT_ID = "af_receipt_id";
    // The ten numbered names carry no meaning of their own; whoever sends them decides what each
    // one holds.
    static constexpr const char* PARAM_1 = "af_param_1";
    static constexpr const char* PARAM_2 = "af_param_2";
    static constexpr const char* PARAM_3 = "af_param_3";
    static constexpr const char* PARAM_4 = "af_param_4";
    static constexpr const char* PARAM_5 = "af_param_5";
    static constexpr const char* PARAM_6 = "af_param_6";
    static constexpr const char* PARAM_7 = "af_param_7";
    static constexpr const char* PARAM_8 = "af_param_8";
    static constexpr const char* PARAM_9 = "af_param_9";
    static constexpr const char* PARAM_10 = "af_param_10";

    // Every constant as (name, value), in declaration order.
    static const std::array<std::pair<std::string_view, std::string_view>, 61>& All();
};

}  // namespace tavimoor
