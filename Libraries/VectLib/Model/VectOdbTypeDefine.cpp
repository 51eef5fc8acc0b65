/*
 * Holds the ODB system attribute names in one table per entity, the option texts of the OPTION
 * attributes, and lookups from ODB names to enum values. Every lookup compares names by ASCII case
 * only and scans its table in order. A name's position in its table is cast directly to the enum
 * value, so a table and its enum must stay in the same order. An unknown name yields a fixed
 * default, except for sub-folders, where the lookup reports failure and leaves the output alone.
 */
#include "VectOdbTypeDefine.h"

#include "Format.h"

// Job-level names. The array size must match the list: extra entries fail to compile, and a
// shorter list would leave null pointers at the end.
const std::array<const char*, 21> OdbJobAttributeNames = {
    ".board_thickness", ".comment", ".customer", ".design_origin_x", ".design_origin_y",
    ".drc_comp_height_lyr", ".drc_comp_keepin_lyr", ".drc_comp_keepout_lyr", ".drc_pad_keepout_lyr",
    ".drc_plane_keepout_lyr", ".drc_route_keepin_lyr", ".drc_route_keepout_lyr", ".drc_tp_keepin_lyr",
    ".drc_tp_keepout_lyr", ".drc_trace_keepout_lyr", ".drc_via_keepout_lyr", ".eda_layers",
    ".global_camtek_aoiset", ".primary_side", ".technology", ".variant_list",
};
// Step-level names; the same rule on the array size holds.
const std::array<const char*, 40> OdbStepAttributeNames = {
    ".all_eda_layers", ".array_with_rotation", ".assembly_proc_bottom", ".assembly_proc_top",
    ".axi_direction", ".current_variant", ".design_center", ".entity_version", ".etm_adapter_h",
    ".etm_pin_style", ".etm_repear_fmt", ".etm_tester", ".fab_drc", ".flipped_of", ".flipped_out_of_date",
    ".fs_direction_bottom", ".fs_direction_top", ".merge_processes", ".neutralization_ss_layers",
    ".out_drill_full", ".out_drill_optional", ".out_drill_order", ".out_name", ".out_rout_optional",
    ".out_rout_order", ".pnl_class", ".pnl_pcb", ".pnl_place", ".pnl_scheme", ".rotated_of",
    ".rotation_angle", ".se_coupon", ".se_coupon_mode", ".se_coupon_order", ".se_coupon_split_num",
    ".smt_direction_bottom", ".smt_direction_top", ".source_name", ".sr_pcb", ".viacap_layer",
};
// Layer-level names.
const std::array<const char*, 38> OdbLayerAttributeNames = {
    ".cu_base", ".depth", ".ecmp_layer_tech", ".et_adjacency", ".etm_height", ".etm_mirror",
    ".etm_prim_sink_h", ".etm_prim_sink_r", ".etm_prim_sink_s", ".etm_rotate", ".etm_sec_sink_h",
    ".etm_sec_sink_r", ".etm_sec_sink_s", ".etm_shift_x", ".etm_shift_y", ".etm_step_x", ".etm_step_y",
    ".etm_thickness", ".flipped_of", ".inp_file", ".layer_dielectric", ".layer_hdi_type", ".lpol_done",
    ".out_angle", ".out_comp", ".out_mirror", ".out_polarity", ".out_x_scale", ".out_y_scale",
    ".se_coupon_direct", ".se_coupon_dist", ".se_coupon_dist_type", ".se_coupon_max_size",
    ".se_coupon_method", ".se_coupon_min_hits", ".se_coupon_min_size", ".se_coupon_slot_angle",
    ".se_coupon_slot_length",
};
// Feature-level names, the largest table.
const std::array<const char*, 149> OdbFeatureAttributeNames = {
    ".ar_pad_drill_bottom_max", ".ar_pad_drill_bottom_min", ".ar_pad_drill_inner_max",
    ".ar_pad_drill_inner_min", ".ar_pad_drill_top_max", ".ar_pad_drill_top_min", ".ar_sm_drill_bottom_max",
    ".ar_sm_drill_bottom_min", ".ar_sm_drill_top_max", ".ar_sm_drill_top_min", ".ar_sm_pad_bottom_max",
    ".ar_sm_pad_bottom_min", ".ar_sm_pad_top_max", ".ar_sm_pad_top_min", ".area_name", ".artwork", ".bit",
    ".brk_point", ".canned_text", ".cdr_val", ".cdr14_stages", ".cdr14_zone_type", ".color", ".comp",
    ".critical_net", ".critical_tp", ".cut_line", ".deferred", ".drc_assembly_lyrs", ".drc_bend_keepout",
    ".drc_board", ".drc_comp_height", ".drc_comp_keepin", ".drc_comp_keepout", ".drc_etch_lyrs",
    ".drc_etch_lyrs_all", ".drc_etch_lyrs_bit", ".drc_max_height", ".drc_min_height", ".drc_pad_keepout",
    ".drc_plane_keepout", ".drc_ref_des", ".drc_route_keepin", ".drc_route_keepout", ".drc_tp_keepin",
    ".drc_tp_keepout", ".drc_trace_keepout", ".drc_via_keepout", ".drill", ".drill_flag", ".drill_noopt",
    ".drill_sr_zero", ".drill_stage", ".dxf_dimension", ".ecmp_max_value", ".ecmp_min_value", ".ecmp_name",
    ".ecmp_value", ".eda_dimension_id", ".et_align", ".etch_comp_addition", ".etm_constant_drill_usage",
    ".etm_pin_name", ".extended", ".feature_ignore", ".feed", ".fiducial_name", ".fiducial_rdlist",
    ".full_plane", ".geometry", ".gold_plating", ".hatch", ".hatch_border", ".hatch_serrated_border",
    ".imp_line", ".is_capped", ".lpol_surf", ".mount_hole", ".n_electric", ".net_point", ".nfp",
    ".nomenclature", ".non_tp", ".notest_req", ".orbotech_plot_stamp", ".orig_surf", ".out_nc_ignore",
    ".out_nc_verify", ".output_dcode", ".pad_usage", ".patch", ".pattern_fill", ".pilot_hole", ".pitch",
    ".plated_type", ".pnl_place", ".rout_chain", ".rout_cutoff_feed ", ".rout_flag", ".rout_plated",
    ".rout_plunge_feed", ".rout_plunge_mode", ".rout_plunge_val_a", ".rout_plunge_val_b",
    ".rout_plunge_val_c", ".rout_plunge_val_d", ".rout_plunge_val_e", ".rout_plunge_val_f",
    ".rout_plunge_val_v1", ".rout_plunge_val_v2", ".rout_pocket_feed", ".rout_pocket_mode",
    ".rout_pocket_overlap", ".rout_pocket_plunge", ".rout_tool", ".rout_tool2", ".rout_type", ".shave",
    ".sip", ".skip_indicator", ".sliver_fill", ".smd", ".source_llayer", ".speed", ".spo_h_fact",
    ".spo_h_mode", ".spo_h_val", ".spo_move_center", ".spo_p_fact", ".spo_p_mode", ".spo_p_val",
    ".spo_s_fact", ".spo_s_mode", ".spo_s_val", ".spo_shape", ".spo_shape_rotate", ".spo_shape_stretch",
    ".spo_w_fact", ".spo_w_mode", ".spo_w_val", ".string", ".string_angle", ".tear_drop", ".test_point",
    ".test_potential", ".tie", ".tooling_hole", ".vcut", ".via_type",
};
// Component-level names. Several spo_ names also appear in the feature table.
const std::array<const char*, 82> OdbComponentAttributeNames = {
    ".cad_local_footprint_change", ".cad_package_name", ".cad_part_override", ".center_fiducial",
    ".comp_height", ".comp_htol_minus", ".comp_htol_plus", ".comp_ign_spacing", ".comp_ignore",
    ".comp_mount_type", ".comp_polarity", ".comp_type", ".comp_type2", ".comp_variant_list", ".comp_weight",
    ".gencad_device_ntol", ".gencad_device_ptol", ".gencad_device_style", ".gencad_device_type",
    ".gencad_device_value", ".guard_comp", ".hp3070_comment", ".hp3070_common_pin", ".hp3070_contact_pin",
    ".hp3070_device", ".hp3070_fail_msg", ".hp3070_hi_value", ".hp3070_lo_value", ".hp3070_probe_access",
    ".hp3070_seriesr", ".hp3070_test", ".hp3070_tol_neg", ".hp3070_tol_pos", ".hp3070_type", ".hp3070_value",
    ".ind_orient_req", ".is_burried", ".is_shadowed", ".is_wirebonded", ".label_clearance",
    ".local_fiducial_dist", ".machine_pkg", ".mechanical", ".mount_stage", ".needs_guarding",
    ".neutralization_angle", ".neutralization_reviewed", ".no_fiducial_check", ".no_hole_under", ".no_pop",
    ".no_protrude_board", ".no_text_under", ".no_tp_under", ".no_trace_under", ".no_uncap_via_under",
    ".num_local_fiducials", ".otherside_keepout", ".pin_length", ".polarity_marker", ".rot_correction",
    ".spo_h_fact", ".spo_h_mode", ".spo_h_val", ".spo_move_center", ".spo_p_fact", ".spo_p_mode",
    ".spo_p_val", ".spo_s_fact", ".spo_s_mode", ".spo_s_val", ".spo_shape", ".spo_shape_rotate",
    ".spo_shape_stretch", ".spo_w_fact", ".spo_w_mode", ".spo_w_val", ".src_orientation", ".station",
    ".thvpad_required", ".toep_nochk_o_side", ".toep_spacing_req", ".user_bom_rev",
};
// Symbol-level names.
const std::array<const char*, 9> OdbSymbolAttributeNames = {
    ".break_away", ".entity_version", ".fill_dx", ".fill_dy", ".image_dx", ".image_dy", ".out_break",
    ".out_scale", ".source_name",
};
// Net-level names; .critical_net also appears among the feature names.
const std::array<const char*, 20> OdbNetAttributeNames = {
    ".critical_net", ".diff_pair", ".dpair_gap", ".eclass_accumulate_parallel_dist_list",
    ".eclass_accumulative_parallel_max_length_list", ".eclass_impedance",
    ".eclass_individual_parallel_dist_list", ".eclass_individual_parallel_max_length_list",
    ".eclass_individual_parallel_min_jog_list", ".eclass_max_stub_length", ".eclass_max_via_count",
    ".eclass_min_stub_length", ".eclass_rise_time", ".eclass_voltage_swing", ".electrical_class",
    ".min_line_width", ".net_length_max", ".net_length_min", ".net_type", ".testpoint_count",
};
// Wheel-level names, a single entry.
const std::array<const char*, 1> OdbWheelAttributeNames = {
    ".wheel_type",
};

// Views of the eight tables, in the order job, step, layer, feature, component, symbol, net and
// wheel. The spans point into the static arrays above rather than holding names, so they stay
// valid for the program's life.
const std::array<std::span<const char* const>, 8> OdbSystemAttributeNames = {
    std::span<const char* const>(OdbJobAttributeNames),     std::span<const char* const>(OdbStepAttributeNames),
    std::span<const char* const>(OdbLayerAttributeNames),   std::span<const char* const>(OdbFeatureAttributeNames),
    std::span<const char* const>(OdbComponentAttributeNames), std::span<const char* const>(OdbSymbolAttributeNames),
    std::span<const char* const>(OdbNetAttributeNames),     std::span<const char* const>(OdbWheelAttributeNames)};

namespace {

// One OPTION system attribute: its name, the first accepted option number
// and the texts from that number on.
struct TOptionAttribute {
  // Compared with the asked-for name by ASCII case only.
  const char* Name;
  // The option number that selects Texts[0]; the other numbers follow on from it.
  int32_t FirstOption;
  // A view of one of the static option tables.
  std::span<const char* const> Texts;
};

constexpr std::array<const char*, 3> CompOptions = {"none", "right", "left"};
constexpr std::array<const char*, 3> DrcAssemblyOptions = {"Top", "Bottom", "Both"};
// Shared by .drill_sr_zero and .drill_stage, both of which number their options from 1, so option
// 1 gives "1".
constexpr std::array<const char*, 3> DrillStageOptions = {"1", "2", "3"};
constexpr std::array<const char*, 4> EtmDrillUsageOptions = {"plate", "cs_board", "cs_grid", "test"};
constexpr std::array<const char*, 6> RoutPlungeModeOptions = {"none", "straight", "overlap", "arc", "diag",
                                                              "diag_ang"};
constexpr std::array<const char*, 2> RoutPocketModeOptions = {"none", "concentric"};
constexpr std::array<const char*, 6> RoutPocketPlungeOptions = {"none", "concentric", "snake",
                                                                "spiral", "star", "grid"};
constexpr std::array<const char*, 2> RoutTypeOptions = {"regular", "pocket"};
constexpr std::array<const char*, 3> TestPotentialOptions = {
    "potential_tp_by_analysis", "potential_tp_manually ", "not_potential_tp_manually"};
constexpr std::array<const char*, 3> ViaTypeOptions = {"Drilled", "Laser", "Photo"};

// Searched in order, and the first matching name is the only one consulted. The pad usage and
// plating texts come from tables declared in the header.
const std::array<TOptionAttribute, 13> OptionAttributes = {{
    {".pad_usage", 0, OdbPadUsageNames},
    {".drill", 0, OdbPlatingNames},
    {".comp", 0, CompOptions},
    {".drc_assembly_lyrs", 0, DrcAssemblyOptions},
    {".drill_sr_zero", 1, DrillStageOptions},
    {".drill_stage", 1, DrillStageOptions},
    {".etm_constant_drill_usage", 0, EtmDrillUsageOptions},
    {".rout_plunge_mode", 0, RoutPlungeModeOptions},
    {".rout_pocket_mode", 0, RoutPocketModeOptions},
    {".rout_pocket_plunge", 0, RoutPocketPlungeOptions},
    {".rout_type", 0, RoutTypeOptions},
    {".test_potential", 0, TestPotentialOptions},
    {".via_type", 0, ViaTypeOptions},
}};

}  // namespace

// Both outputs are reset first, so a false result always leaves an empty text and utNone. An
// unknown name and an out-of-range number both give false. For .drill_stage, number 1 gives i = 0
// and "1", while 0 gives i = -1 and false.
bool GetOdbAttributeOptionText(const std::string& aAttrName, int32_t aOptionNo, std::string& aOptionText,
                               TUserAttributeType& aAttrType) {
  aOptionText.clear();
  aAttrType = utNone;
  for (const TOptionAttribute& opt : OptionAttributes) {
    if (!lumitra::SameTextAscii(aAttrName, opt.Name)) continue;
    // Widening to 64 bits keeps the subtraction from overflowing for any int32_t option number.
    const int64_t i = int64_t{aOptionNo} - opt.FirstOption;
    if (i < 0 || i >= static_cast<int64_t>(opt.Texts.size())) return false;
    aOptionText = opt.Texts[static_cast<std::size_t>(i)];
    aAttrType = utOption;
    return true;
  }
  return false;
}

namespace {

// Index of the first entry equal to aName without regard to ASCII case; -1
// when none is.
template <std::size_t N>
int32_t FindOdbName(const std::array<const char*, N>& aTable, const std::string& aName) {
  // A linear scan, so a duplicated name always resolves to its first position.
  for (std::size_t i = 0; i < N; ++i)
    if (lumitra::SameTextAscii(aName, aTable[i])) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

// An unknown name is taken as lcBoard.
TOdbLayerContext OdbLayerContextFromName(const std::string& aName) {
  const int32_t i = FindOdbName(OdbLayerContextNames, aName);
  return i < 0 ? lcBoard : static_cast<TOdbLayerContext>(i);
}

// An unknown name is taken as ltSIGNAL.
TOdbLayerType OdbLayerTypeFromName(const std::string& aName) {
  const int32_t i = FindOdbName(OdbLayerTypeNames, aName);
  return i < 0 ? ltSIGNAL : static_cast<TOdbLayerType>(i);
}

// An unknown name is taken as ladCOVERLAY.
TOdbLayerAddType OdbLayerAddTypeFromName(const std::string& aName) {
  const int32_t i = FindOdbName(OdbLayerAddTypeNames, aName);
  return i < 0 ? ladCOVERLAY : static_cast<TOdbLayerAddType>(i);
}

// Has no default: on an unknown name it returns false and leaves aFolder as it was.
bool OdbSubFolderFromName(const std::string& aName, TOdbSubFolder& aFolder) {
  const int32_t i = FindOdbName(OdbSubFolderNames, aName);
  if (i < 0) return false;
  aFolder = static_cast<TOdbSubFolder>(i);
  return true;
}

// An unknown name is taken as uuNO_UNITS.
TUserAttributeUnit OdbUserAttributeUnitFromName(const std::string& aName) {
  const int32_t i = FindOdbName(OdbUserAttributeUnitNames, aName);
  return i < 0 ? uuNO_UNITS : static_cast<TUserAttributeUnit>(i);
}
