#pragma once
// cairo, pango and fontconfig are reached through the table below rather than linked
// (platform/core/SharedLibrary.h): they and the sixty libraries they bring in are loaded the first time
// something is drawn. A headless run that takes no picture never draws. (The window's SDL2 is
// loaded the same way, in Window.cpp.)
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/core/SharedLibrary.h"

// Every drawing-library function the renderer calls.
#define TAVIMOOR_DRAWING_FUNCTIONS(X) \
    X(FcConfigAppFontAddFile) \
    X(FcConfigGetCurrent) \
    X(FcFreeTypeQuery) \
    X(FcPatternDestroy) \
    X(FcPatternGetString) \
    X(cairo_arc) \
    X(cairo_arc_negative) \
    X(cairo_clip) \
    X(cairo_close_path) \
    X(cairo_create) \
    X(cairo_destroy) \
    X(cairo_fill) \
    X(cairo_fill_preserve) \
    X(cairo_font_options_create) \
    X(cairo_font_options_destroy) \
    X(cairo_font_options_set_antialias) \
    X(cairo_font_options_set_hint_metrics) \
    X(cairo_font_options_set_hint_style) \
    X(cairo_get_matrix) \
    X(cairo_get_source) \
    X(cairo_identity_matrix) \
    X(cairo_image_surface_create) \
    X(cairo_image_surface_create_from_png_stream) \
    X(cairo_image_surface_get_data) \
    X(cairo_image_surface_get_format) \
    X(cairo_image_surface_get_height) \
    X(cairo_image_surface_get_stride) \
    X(cairo_image_surface_get_width) \
    X(cairo_line_to) \
    X(cairo_matrix_init) \
    X(cairo_move_to) \
    X(cairo_paint) \
    X(cairo_paint_with_alpha) \
    X(cairo_pattern_add_color_stop_rgba) \
    X(cairo_pattern_create_for_surface) \
    X(cairo_pattern_create_radial) \
    X(cairo_pattern_destroy) \
    X(cairo_pattern_set_extend) \
    X(cairo_pattern_set_filter) \
    X(cairo_pattern_set_matrix) \
    X(cairo_pop_group_to_source) \
    X(cairo_push_group) \
    X(cairo_rectangle) \
    X(cairo_restore) \
    X(cairo_save) \
    X(cairo_scale) \
    X(cairo_set_line_join) \
    X(cairo_set_line_width) \
    X(cairo_set_matrix) \
    X(cairo_set_operator) \
    X(cairo_set_source) \
    X(cairo_set_source_rgba) \
    X(cairo_set_source_surface) \
    X(cairo_stroke) \
    X(cairo_surface_create_similar_image) \
    X(cairo_surface_destroy) \
    X(cairo_surface_flush) \
    X(cairo_surface_mark_dirty) \
    X(cairo_surface_status) \
    X(cairo_transform) \
    X(cairo_translate) \
    X(cairo_user_to_device) \
    X(g_error_free) \
    X(g_object_unref) \
    X(g_type_check_instance_cast) \
    X(pango_cairo_context_set_font_options) \
    X(pango_cairo_context_set_resolution) \
    X(pango_cairo_font_map_new) \
    X(pango_cairo_show_layout) \
    X(pango_fc_font_map_config_changed) \
    X(pango_fc_font_map_get_config) \
    X(pango_fc_font_map_get_type) \
    X(pango_font_description_free) \
    X(pango_font_description_new) \
    X(pango_font_description_set_absolute_size) \
    X(pango_font_description_set_family) \
    X(pango_font_map_create_context) \
    X(pango_layout_get_pixel_extents) \
    X(pango_layout_new) \
    X(pango_layout_set_alignment) \
    X(pango_layout_set_font_description) \
    X(pango_layout_set_line_spacing) \
    X(pango_layout_set_markup) \
    X(pango_layout_set_text) \
    X(pango_layout_set_width) \
    X(pango_layout_set_wrap) \
    X(pango_parse_markup)

namespace render {

struct DrawingLibrary {
    TAVIMOOR_DRAWING_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)

    // Loads the libraries on the first call (thread-safe); they stay loaded for the rest of the
    // process. Throws std::runtime_error when a library or one of its functions cannot be found.
    static const DrawingLibrary& get();
};

// The loaded table: drawing().cairo_create(surface).
inline const DrawingLibrary& drawing() { return DrawingLibrary::get(); }

}  // namespace render
