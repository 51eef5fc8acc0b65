#pragma once
// TVectManager: the model service. It creates, frees, deep-copies and edits
// the records of the CAM model (VectTypeDefine.h); every subsystem that
// builds or drops model data calls it. Its operations are spread over the
// core's folders, each file where the calls it makes allow (the declaration
// stays here, in the lowest of them):
//   Model/    VectManager.cpp (the service, creation, release, deep copies),
//             VectManagerLists.cpp (symbol lists and the linked lists),
//             VectManagerObjects.cpp (new blocks and boolean layers, objects
//             added by symbol index), VectManagerStructure.cpp (steps, layers
//             and blocks: add, copy, move, delete), VectManagerFonts.cpp (font
//             and symbol-layer links), VectManagerChildSteps.cpp,
//             VectManagerUnits.cpp, VectManagerStates.cpp (selection and edit
//             states)
//   Symbols/  VectManagerOutlines.cpp (outline caches, symbol conversions, and
//             appending a symbol to a table, which may build its cache),
//             VectManagerDefaultFont.cpp (the built-in font),
//             VectSymbolTextRecord.cpp (a symbol as one line of text and back)
//   Edit/     VectManagerSymbolTable.cpp (table upkeep and merges, appending one
//             layer to another), VectManagerChains.cpp (chains of touching
//             lines and arcs), VectManagerSplit.cpp, VectManagerQuadTree.cpp,
//             VectManagerR2V.cpp (traced outline trees to layers)
//
// The records own what they hold (RAII), so the Release_ operations are
// about the model's rules, not about memory: they empty what a record owns
// and leave its names, paths and extents, as the rest of the system expects
// of a released record. Creation and copy operations build the new content
// first and then move it into the target, so whatever the target held is
// freed, nothing leaks, and a target that is a node of a list keeps its
// place in the list.
//
// Operations that use no setting of the service are static:
// `TVectManager::Release_TVectCam(cam)` and `VectManager->Release_TVectCam(cam)`
// are the same call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectGVariable.h"
#include "VectTypeDefine.h"

struct TQuadTreeNode;

class TM2dShapeDecoder;

// The service's abstract base (see ARCHITECTURE.md, "Services"): two
// operations no service implements; calling them is a programming error.
class TAbstractVectManager {
 public:
  virtual ~TAbstractVectManager() = default;
  virtual void VectManagerProc(int32_t x);
  virtual bool VectManagerFunc(int32_t x);
};

class TVectManager : public lumitra::TServiceFrame<TVectManager>, public TAbstractVectManager {
  friend class lumitra::TServiceFrame<TVectManager>;

 public:
  static constexpr const char* UnitName = "VectManage";

  // ------------------------------------------------------------ settings and events

  // The unit in which the service builds data of its own (outline caches of
  // new symbols). Setting it also sets the kernel shape decoder's unit, so
  // arcs and shapes are flattened in the model's unit.
  TValueUnit DataUnit() const { return FDataUnit; }
  void SetDataUnit(TValueUnit aValue);
  // Strokes of the built-in font are stRndLine (true) or stSqrLine (false).
  bool DefaultFontInRndLine() const { return FDefaultFontInRndLine; }
  void SetDefaultFontInRndLine(bool aValue) { FDefaultFontInRndLine = aValue; }
  // A symbol of one of these types gets its outline cache when it is
  // appended to a table.
  const TVectSymbolTypes& AutoCreateDummyPolygonsSymbolTypes() const { return FAutoCreateDummyPolygonsSymbolTypes; }
  void SetAutoCreateDummyPolygonsSymbolTypes(const TVectSymbolTypes& aValue) {
    FAutoCreateDummyPolygonsSymbolTypes = aValue;
  }

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;

  // ------------------------------------------------------------ creation

  // The target becomes a new symbol: all zero, then, unless aType is stNone,
  // the type, the name (when not empty) and the type's defaults: NURBS
  // degree 3; a bitmap gets an empty picture, alpha 255 and no transparent
  // colour. aColor is not stored (a symbol has no colour).
  static void Create_TVectSymbol(TVectSymbol& aSymbol, const std::string& aName, TVectSymbolType aType,
                                 TColor aColor);
  // A zeroed node named aName with both fill colours aColor (fmClear,
  // alpha 0).
  static void Create_TR2VSymbol(TR2vSymbol& aSymbol, const std::string& aName, TColor aColor);
  // The text; for none a single blank when ReturnSpaceIfNil, else empty.
  static std::string PStringToString(const std::optional<std::string>& pStr, bool ReturnSpaceIfNil);

  // ------------------------------------------------------------ release
  // Each empties what the record owns; the other fields stay as they were.

  // Fonts, wheels, symbol layers, job attributes, steps (name, path and
  // extents stay).
  static void Release_TVectCam(TVectCam& aVectCam);
  // Symbol layers, profile, layers, child-step placements, attributes.
  static void Release_TVectStep(TVectStep& aVectStep);
  // Symbol table, blocks, attribute names, texts and list.
  static void Release_TVectLayer(TVectLayer& aVectLyr);
  // That layer of that step; nothing for an index out of range.
  static void Release_TVectLayer01(TVectCam& FVectCam, int32_t aStep, int32_t aLyr);
  // Step-repeats, then the boolean layers with their objects.
  static void Release_TLayerBlock(TLayerBlock& aLyrBlock);
  // Symbol index 0, no states, D-code 0, no attributes, a zero placement and
  // zero coordinates of its kind (an arc also gets oCW and leRound).
  static void Release_TVectObject(TVectObject& aObj);
  // Name, extension block, outline cache and the type's own parts; the slot
  // becomes a free stNone slot. Links into the job (fonts, symbol layers)
  // are dropped, never followed.
  static void Release_TVectSymbol(TVectSymbol& aSymbol);
  // The outline points, the pixels and the nested contours.
  static void Release_TR2VSymbol(TR2vSymbol& aSymbol);
  static void Release_TChildStepRepeat(TChildStepRepeat& aChildStepRepeat);
  static void Release_TOdbCamFont(TOdbCamFont& aFont);
  static void Release_TOdbCamDCode(TOdbCamDcode& dcode);
  static void Release_TOdbCamWheel(TOdbCamWheel& aWheel);
  static void Release_TOdbMisc(TOdbMisc& aMisc);
  static void Release_TOdbCamAttribute(TOdbCamAttribute& attr);
  // Leaves the type utBoolean (not utNone) and empties the six texts.
  static void Release_TUserAttribute(TUserAttribute& aUsrAttr);

  static void Release_TDynVectSteps(TDynVectSteps& aSteps);
  static void Release_TDynVectLayers(TDynVectLayers& aLayers);
  static void Release_TDynVectSymbols(TDynVectSymbols& aSymbols);
  static void Release_TDynLayerBlocks(TDynLayerBlocks& aBlocks);
  static void Release_TDynBooleanLayers(TDynBooleanLayers& aDynBoolLyrs);
  static void Release_TDynOdbCamFonts(TDynOdbCamFonts& aFonts);
  static void Release_TDynOdbCamWheels(TDynOdbCamWheels& aWheels);
  static void Release_TDynOdbCamDCodes(TDynOdbCamDCodes& aDCodes);
  static void Release_TDynOdbCamAttributes(TDynOdbCamAttributes& aAttrs);
  static void Release_TDynUserAttributes(TDynUserAttributes& aUsrAttrs);

  // Every node is freed, whatever the list held.
  static void Release_TVectObjectList(lumitra::TVectObjectList& aList);
  static void Release_TVectSymbolList(lumitra::TVectSymbolList& aList);
  static void Release_TR2VSymbolList(lumitra::TR2vSymbolList& aList);
  static void Release_TLineCurveList(lumitra::TLineCurveList& aList);
  static void Release_TBzPointList(lumitra::TBzPointList& aList);

  // ------------------------------------------------------------ outline caches

  // Empties the symbol's cached polygons and their flags, members of groups
  // included.
  static void ReleaseDummyPolygons_TVectSymbol(TVectSymbol& aSymbol);
  static void ReleaseDummyPolygons_TVectLayer(TVectLayer& aVectLyr);
  static void ReleaseDummyPolygons_TVectStep(TVectStep& aVectStep);
  // The caches of layer aLyr of step aStep and of the same layer in every
  // child step placed in it (nested ones too). Nothing for an empty layer
  // or an index out of range. The walk over child steps goes no deeper than
  // 50 levels and does not enter a step that is already on its way down,
  // so a job whose steps place each other in a cycle cannot make it recurse
  // without end.
  static void ReleaseDummyPolygons_TVectLayer01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);

  // ------------------------------------------------------------ outline caches and symbol conversions
  // (VectManagerOutlines.cpp) Decoding goes through the shape decoder into
  // the shared scratch; an empty aSymbolFilter means every type.

  // Builds the symbol's outline cache (its decoded polygons with their
  // island/hole flags), for the types in aSymbolFilter. A hidden or deleted
  // symbol is left alone. DataUnit becomes *pDataUnit (when given) and stays
  // so after the call.
  void CreateDummyPolygons_TVectSymbol(TVectSymbol& aSymbol, bool blDoPolygonBoolean, const TValueUnit* pDataUnit,
                                       const TVectCam* pHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                                       bool blDecodeDynamicString, const TVectSymbolTypes& aSymbolFilter);
  // Every symbol of the layer in the layer's unit, with progress and the
  // busy cursor; the step and job variants walk their layers and steps.
  void CreateDummyPolygons_TVectLayer(TVectLayer& aVectLyr, bool blDoPolygonBoolean, const TVectCam* pHostCam,
                                      const int32_t* pActStep, const int32_t* pActLayer, bool blDecodeDynamicString,
                                      const TVectSymbolTypes& aSymbolFilter);
  void CreateDummyPolygons_TVectStep(TVectStep& aStep, bool blDoPolygonBoolean, const TVectCam* pHostCam,
                                     const int32_t* pActStep, bool blDecodeDynamicString,
                                     const TVectSymbolTypes& aSymbolFilter);
  void CreateDummyPolygons_TVectCam(TVectCam& aCam, bool blDoPolygonBoolean, bool blDecodeDynamicString,
                                    const TVectSymbolTypes& aSymbolFilter);
  // Replaces the symbol by its outline: one ring gives an stPolygon (an
  // stPolyLine for a stroked-path type), several an stSymbolGroup of
  // unnamed stPolygon members with the rings' island/hole flags; the name
  // and common properties stay and the extents are refreshed. False, and
  // the symbol unchanged, for hidden or deleted symbols, for texts,
  // rectangles, ellipses, poly-lines, polygons and bar codes, for a type
  // outside the filter and when the decode gives nothing. DataUnit is
  // restored afterwards.
  bool ConvertToPolygonPolyLine_TVectSymbol(TVectSymbol& aSymbol, bool blDoPolygonBoolean, const TValueUnit* pDataUnit,
                                            const TVectCam* pHostCam, const int32_t* pActStep,
                                            const int32_t* pActLayer, bool blDecodeDynamicString,
                                            const TVectSymbolTypes& aSymbolFilter);
  // Every symbol of the layer (objects and extents untouched); true when
  // any symbol was replaced. False for an empty layer or a step out of
  // range.
  bool ConvertToPolygonPolyLine_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool blDoPolygonBoolean,
                                           bool blDecodeDynamicString, const TVectSymbolTypes& aSymbolFilter);
  bool ConvertToPolygonPolyLine_TVectStep(TVectCam& aVectCam, int32_t aStep, bool blDoPolygonBoolean,
                                          bool blDecodeDynamicString, const TVectSymbolTypes& aSymbolFilter);
  bool ConvertToPolygonPolyLine_TVectCam(TVectCam& aVectCam, bool blDoPolygonBoolean, bool blDecodeDynamicString,
                                         const TVectSymbolTypes& aSymbolFilter);
  // Writes a converted copy of layer aLyr as a new layer "<name>_<n>" (n =
  // the step's layer count before it) in the source layer's unit: symbols
  // become their cached outlines (stroked-path types and symbols without
  // outline are copied), line and arc objects become outline polygons
  // "Polygon" on shape objects; blocks keep their boolean modes and
  // placements. newLyr receives the new index (aLyr when nothing is
  // made). OpenPathSymbolTypes is empty while it runs and restored on every
  // way out. True when any symbol decoded. aSymbolFilter is not consulted.
  bool ConvertToPolygonPolyLine_TVectLayer_NewLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t& newLyr,
                                                    bool blDoPolygonBoolean, bool blDecodeDynamicString,
                                                    const TVectSymbolTypes& aSymbolFilter);
  // The symbol as one point array: a stroked-path type's decoded points, all
  // rings one after another, else the first ring of its outline cache
  // (built with union in the layer's unit). True for at least 3 points;
  // false for a step or layer out of range.
  bool TVectSymbolToTDynFPoints(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr, TVectSymbol& aSymbol,
                                TDynFPoints& aPolygon);
  // Point containers appended to a symbol: a free symbol is created first
  // (stPolygon "Polygon", stPolyLine "Polyline", stMixPolyLine
  // "MixPolyline" unless aSymbName is given); a symbol of another kind is
  // left alone. Below the minimum (3 points for polygons, 2 for lines)
  // nothing happens.
  static void TDynFPointsToTVectSymbol_StPolygon(const TDynFPoints& aPolygon, TVectSymbol& aSymbol,
                                                 const std::string& aSymbName);
  static void TDynFPointsToTVectSymbol_StPolyLine(const TDynFPoints& aPolyLine, TVectSymbol& aSymbol,
                                                  const std::string& aSymbName);
  // Runs of segments shorter than aMinSegLength that a circle fits within
  // 0.0001 become arc items, other points poly-line items; the last point is
  // added once more at the end. True when the symbol is an stMixPolyLine.
  static bool TDynFPointsToTVectSymbol_StMixPolyLine(const TDynFPoints& aPolyLine, double aMinSegLength,
                                                     TVectSymbol& aSymbol, const std::string& aSymbName);
  // Points startID .. startID + ptNum - 1 (ptNum at least 3, inside the
  // buffer) as an stPolygon.
  static void TConstFPointsToTVectSymbol(const TConstFPoints& aPolygon, int32_t startID, int32_t ptNum,
                                         TVectSymbol& aSymbol, const std::string& aSymbName);
  // The symbol is released and, with at least one ring, becomes an
  // stIslandHoleSurface (aSymbName or "Polygons") of one unnamed stPolygon
  // member per ring; true when it was built.
  static bool TDynDynFPointsToTVectSymbol_stIslandHoleSurface(const TDynDynFPoints& aPolygons, TVectSymbol& aSymbol,
                                                              const std::string& aSymbName);
  // Points packed into poly-line items of three (the last holds the rest),
  // appended after the list's items or, with aClearExistData, in place of
  // them; nothing for no points.
  static void TConstFPointsToTLineCurves(const TConstFPoints& aPolygon, int32_t startID, int32_t ptNum,
                                         lumitra::TLineCurveList& aLineCurves, bool aClearExistData);
  static void TVecPointsToTLineCurves(const TVecPoint* aPtsHead, lumitra::TLineCurveList& aLineCurves,
                                      bool aClearExistData);
  // An object with its layer symbol as a stand-alone symbol and placement: a
  // shape's symbol copied, with the object's placement whose shift is moved
  // by the centre; a line as an stRectLine (rectangle aperture, shape end),
  // stExtendSqrLine (rectangle aperture) or stRndLine; an arc as an stArc.
  // Extents computed in inch.
  static void TVectobjectToTVectSymbol(const TVectObject& aObj, const TDynVectSymbols& aLyrSymbols,
                                       TVectSymbol& aSymb, TStepRepeat& aSymbStpRpt);

  // ------------------------------------------------------------ deep copies

  // The target becomes a copy of the source: every field, the name newName
  // when not empty (else the source's), the outline cache only with
  // aAssignDummyPolygons, never the extension block (its size is copied);
  // texts, node lists and group members are copied, members without their
  // caches; a picture is copied; links into the job (fonts, the symbol-layer
  // array) are shared. A symbol-layer reference without an array link gets
  // index -1. The target may be a member of the source.
  static void Assign_TVectSymbol(TVectSymbol& aDstSymbol, const TVectSymbol& aSrcSymbol, const std::string& newName,
                                 bool aAssignDummyPolygons);
  // srIslandHole, srLineWidth, srDeg and srStates.
  static void Assign_TVectSymbol_CommonProperties(TVectSymbol& aDstSymbol, const TVectSymbol& aSrcSymbol);
  // Every field with its own attribute array; the copy's D-code is 0.
  // newName is not used (objects have no name).
  static void Assign_TVectObject(TVectObject& aDstObj, const TVectObject& aSrcObj, const std::string& newName);
  // The target gets the source's length and slot i the Assign_TVectSymbol
  // copy of source slot i (no caches; free slots stay free).
  static void Copy_TDynVectSymbols(const TDynVectSymbols& frDynSymbols, TDynVectSymbols& toDynSymbols);
  static void Copy_TDynLayerBlocks(const TDynLayerBlocks& frLyrBlocks, TDynLayerBlocks& toLyrBlocks,
                                   bool aSelectedObjectOnly);
  // Name, extents, states, path length, boolean layers, step-repeats.
  static void Copy_TLayerBlock(const TLayerBlock& frLyrBlock, TLayerBlock& toLyrBlock, bool aSelectedObjectOnly);
  // With aSelectedObjectOnly a boolean layer without selected objects stays
  // in the copy with an empty list.
  static void Copy_TDynBooleanLayers(const TDynBooleanLayers& frBoolLyrs, TDynBooleanLayers& toBoolLyrs,
                                     bool aSelectedObjectOnly);
  // Appends to the target a copy of every source object, or of the selected
  // ones only; copies keep their states.
  static void Copy_TVectObjects(const lumitra::TVectObjectList& frObjs, lumitra::TVectObjectList& toObjs,
                                bool aSelectedObjectOnly);
  static void Copy_TDynStepRepeats(const TDynStepRepeats& frStepRepeats, TDynStepRepeats& toStepRepeats);
  static void Copy_TDynIslandHoles(const TDynIslandHoles& frIslandHoles, TDynIslandHoles& toIslandHoles);
  static void Copy_TDynAttributeNames(const TDynAttributeNames& frNames, TDynAttributeNames& toNames);
  static void Copy_TDynAttributeTexts(const TDynAttributeTexts& frTexts, TDynAttributeTexts& toTexts);
  static void Copy_TDynOdbCamAttributes(const TDynOdbCamAttributes& frAttrs, TDynOdbCamAttributes& toAttrs);

  // ------------------------------------------------------------ symbol tables

  // Appends a copy of the symbol (Assign_TVectSymbol: same name, no cache)
  // and, for a type in AutoCreateDummyPolygonsSymbolTypes, builds its
  // outline cache at once in DataUnit. *pSymbIndex, when given, receives the
  // new index. Always appends: free slots are reused by Add_TVectObject01.
  void Add_TDynVectSymbols(TDynVectSymbols& aDynSymbols, const TVectSymbol& aSymbol, int32_t* pSymbIndex);
  // Releases slot aDeleteID into a free stNone slot; the table keeps its
  // length. False for an index outside the table.
  static bool Delete_TDynVectSymbols(TDynVectSymbols& aDynSymbols, int32_t aDeleteID);

  // ------------------------------------------------------------ blocks and objects

  // Appends a block holding one empty baOr boolean layer, named blockName or
  // "Blk<n>" (n = its index + 1); newLyrBlockIndex receives its index.
  static void NewOneTLayerBlock(TVectLayer& aVectLyr, int32_t& newLyrBlockIndex, const std::string& blockName);
  // Appends an empty boolean layer of mode aBlyrBool; newBlLyrIndex receives
  // its index.
  static void NewOneTBooleanLayer(TLayerBlock& aLyrBlock, int32_t& newBlLyrIndex, TBooleanMode aBlyrBool);
  // Adds the object with its own copy of aSymbol: the copy goes into the
  // first free (stNone) slot of the table, or is appended when there is
  // none, and aObj.objVectSymbId is set to that slot. The object goes into
  // the last block (or block *pAddToBlockID when that exists; a layer
  // without blocks first gets one unnamed block), into a new boolean layer
  // of mode objBoolean when the block's last one has another mode or there
  // is none. The caller keeps its records. pFreeSlotFrom, for a run of
  // additions to one table that frees no slot meanwhile: the free slots
  // are searched from *pFreeSlotFrom (no earlier one is free), and it
  // becomes the place after the symbol's slot.
  void Add_TVectObject01(TVectLayer& aVectLyr, const TVectSymbol& aSymbol, TVectObject& aObj,
                         TBooleanMode objBoolean, const int32_t* pAddToBlockID,
                         std::size_t* pFreeSlotFrom = nullptr);
  // Adds the object naming the existing symbol aDynSymbID. With
  // aCheckDynSymbID an index outside the table sets aObj.objVectSymbId to -1
  // and gives false without adding. A block without boolean layers gets one
  // of mode *pObjBoolean (baOr without it); with pObjBoolean a new boolean
  // layer starts when the last one's mode differs, without it the object
  // joins the last one. PLastObj points to the new node (null on false).
  static bool Add_TVectObject02(TVectLayer& aVectLyr, int32_t aDynSymbID, TVectObject& aObj, TVectObject*& PLastObj,
                                const TBooleanMode* pObjBoolean, bool aCheckDynSymbID,
                                const int32_t* pAddToBlockID);

  // ------------------------------------------------------------ symbol lists

  static void Add_TVectSymbolList(lumitra::TVectSymbolList& aList, const TVectSymbol& aSymbol);
  // Before pInsert; nothing when pInsert is null or, in a non-empty list,
  // not one of its nodes; into an empty list the copy is appended.
  static void Insert_TVectSymbolList(lumitra::TVectSymbolList& aList, TVectSymbol* pInsert,
                                     const TVectSymbol& aSymbol);
  // Releases and frees the node; false for null or a node that is not in
  // the list (a stranger's node is left alone).
  static bool Delete_TVectSymbolList(lumitra::TVectSymbolList& aList, TVectSymbol* pDelete);
  static void Reverse_TVectSymbolList(lumitra::TVectSymbolList& aList);
  // Exchanges the contents of two nodes; each keeps its place in its list.
  // Nothing for null, for the same node, or when one node is a member
  // (at any depth) of the other's group.
  static void Swap_PVectSymbol(TVectSymbol* pA, TVectSymbol* pB);

  // ------------------------------------------------------------ object lists

  // Appends a copy of the object (with its own attribute array); the
  // caller's record stays the caller's.
  static void Add_TVectObjectList(lumitra::TVectObjectList& aList, const TVectObject& aObj);
  // As Insert_TVectSymbolList.
  static void Insert_TVectObjectList(lumitra::TVectObjectList& aList, TVectObject* pInsert,
                                     const TVectObject& aObj);
  static bool Delete_TVectObjectList(lumitra::TVectObjectList& aList, TVectObject* pDelete);
  // Finds the object in the layer's boolean layers, frees it, and frees the
  // symbol slot it named when no other object of the layer still names that
  // slot. False for null or an object the layer does not hold (which is
  // then left untouched).
  static bool Delete_TVectObject(TVectLayer& aVectLyr, TVectObject* pDelete);

  // ------------------------------------------------------------ line-curve lists

  static void Add_TLineCurveList(lumitra::TLineCurveList& aList, const TLineCurve& aLineCurve);
  // One poly-line point: into the last item while it is a poly-line item of
  // fewer than 3 points, else into a new item.
  static void Add_TLineCuveList01(lumitra::TLineCurveList& aList, const TFPoint& aXY);
  static void Add_TLineCuveList02(lumitra::TLineCurveList& aList, const TFPoint& arcSXY, const TFPoint& arcEXY,
                                  const TFPoint& arcCXY, TRotateOrient arcOrient);
  static void Add_TLineCuveList03(lumitra::TLineCurveList& aList, const TFPoint& aXY1, const TFPoint& aCP1,
                                  const TFPoint& aCP2, const TFPoint& aXY2);
  static void Delete_TLinCurveList(lumitra::TLineCurveList& aList, TLineCurve* pDelete);
  // Reverses the items and the direction of each item.
  static void Reverse_TLineCurveList(lumitra::TLineCurveList& aList);

  // ------------------------------------------------------------ other lists

  static void Add_TBzPointList(lumitra::TBzPointList& aList, const TFPoint& aXy1, const TFPoint& aCp1,
                               const TFPoint& aCp2, const TFPoint& aXY2);
  static void Delete_TBzPointList(lumitra::TBzPointList& aList, TBzPoint* pDelete);
  // Releases and frees the node; false for null or a node that is not in
  // the list (a stranger's node is left alone).
  static bool Delete_TR2vSymbolList(lumitra::TR2vSymbolList& aList, TR2vSymbol* pDelete);

  // ------------------------------------------------------------ traced outlines to a layer
  // (VectManagerR2V.cpp) Outlines are taken depth first, each before the
  // outlines nested in it, so an island precedes its holes and a hole the
  // islands inside it. Coordinates become pixel x aMm_Per_Pxl (millimetres
  // converted to aDataUnit); outlines without points add nothing, all
  // others (also of one or two points) become polygons named "Plg".

  // The layer is released and refilled: name from the root ("r2v" without
  // one), unit aDataUnit, source vtNewCreated, one block; per outline an
  // island stPolygon and a shape object at (0, 0), islands in baOr and
  // holes in baNot boolean layers (a change of kind opens a new one).
  void R2VTreeObjectToTVectLayer(const TR2vSymbol& r2vSymb, TVectLayer& aVectLyr, TValueUnit aDataUnit,
                                 double aMm_Per_Pxl);
  // The same layer from a tree given away: each outline's points move into
  // its polygon and each node is freed once converted, so the tree and the
  // layer are never both whole in memory. The tree is left empty.
  void R2VTreeObjectToTVectLayer(TR2vSymbol&& r2vSymb, TVectLayer& aVectLyr, TValueUnit aDataUnit,
                                 double aMm_Per_Pxl);
  // How the layer of a tree given away takes the outlines that are flashes:
  // the recognition of PolygonToSimpleSymbol_TVectLayer (circle and
  // rectangle tests with these ratios and deviation, in the layer's unit)
  // and the merge of Merge_SameSizeSimpleShape with MergeTolerance.
  struct TR2VFlashRule {
    double CircleErrorRatio = 0.0;
    double RectErrorRatio = 0.0;
    double MaxDeviation = 0.0;
    double MergeTolerance = 0.0;
  };
  // The layer of the form above followed by PolygonToSimpleSymbol_TVectLayer,
  // Merge_SameSizeSimpleShape and ClearUnUsedSymbols0 with aFlashes, built
  // as the outlines come: an outline recognised as a flash is a shape
  // object at its centre whose symbol is the first one of its size, and
  // neither its points nor a symbol of its own outlive its recognition. A
  // picture of a million dots holds a million objects and one symbol, never
  // a million polygons.
  void R2VTreeObjectToTVectLayer(TR2vSymbol&& r2vSymb, TVectLayer& aVectLyr, TValueUnit aDataUnit,
                                 double aMm_Per_Pxl, const TR2VFlashRule& aFlashes);
  // aSymbGrp becomes an stSymbolGroup named after the root whose members
  // are the outlines, each keeping its island/hole flag.
  static void R2VTreeObjectToSymbolGroup(const TR2vSymbol& r2vSymb, TVectSymbol& aSymbGrp, TValueUnit aDataUnit,
                                         double aMm_Per_Pxl);
  // A list of at least three points appended to a point-list symbol (a free
  // one becomes an stPolygon named aSymbName, or "Polygon"); shorter lists
  // and symbols of other kinds are left alone.
  static void TVecPointsToStPolygon(const TVecPoint* aPtsHead, TVectSymbol& aSymbol, const std::string& aSymbName);

  // ------------------------------------------------------------ symbol-table maintenance and merges
  // (VectManagerSymbolTable.cpp) Objects with a symbol index outside the
  // table are never changed. Every symbol's Dummy is -1 afterwards.

  // Joins stPoint, stRect and stEllipse symbols whose sizes (ptRad; both
  // half sizes; both radii) each differ by less than aSizeTolerance, or are
  // equal, from the first (lowest-index) symbol of their group: objects move
  // to that symbol, the others stay unused in the table. Not transitive:
  // every symbol is compared with the group's first only. Linear in the
  // table size.
  void Merge_SameSizeSimpleShape(TVectLayer& aVectLyr, double aSizeTolerance);
  // Drops the symbols (free slots too) no object uses and renumbers the
  // objects; kept symbols keep their order and lose their outline caches.
  static void ClearUnUsedSymbols0(TVectLayer& aVectLayer);
  static void ClearUnUsedSymbols(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // Moves the boolean layers of later blocks that use only the symbol of an
  // earlier such block into it (a block of another single symbol ends the
  // search), removes the emptied blocks and recomputes LyrMinMax. Nothing
  // when a block has step-and-repeat placements.
  void MergeBlocks_BySymbolID(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // In every block a following run of boolean layers of the same mode is
  // joined into the first; emptied ones keep their place except at the
  // end, where empty boolean layers are removed.
  static void MergeBooleanLayers_ByTBooleanMode(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // Layer toLyr is released and gets the content of every non-empty layer
  // listed (other than itself); true when one was appended.
  bool Merge_TVectLayers(TVectCam& aVectCam, int32_t aStep, const TDynIntegers& frLyrsID, int32_t toLyr);
  // Symbols no object uses get ssHide (used ones keep their states).
  static void HideUnUsedSymbols(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // ssUsed exactly on the symbols of layer aLyr that objects use, in the
  // step and, with blIncludeChild, in every step placed in it at any depth
  // (each step's table marked from its own objects). False, with nothing
  // changed and a log line, when the placements form a cycle or nest deeper
  // than 50 levels, and for a step out of range.
  bool UpdateUsedState_TVectSymbol(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool blIncludeChild);
  // Every top-level stBarCode symbol of the layer, or of every layer of the
  // step, gets aBarCodeType.
  static void ChangeBarCodeType_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, TBarCodeType aBarCodeType);
  static void ChangeBarCodeType_TVectStep(TVectCam& aVectCam, int32_t aStep, TBarCodeType aBarCodeType);

  // ------------------------------------------------------------ child-step expansion and block step-and-repeat
  // (VectManagerChildSteps.cpp)

  // Every step placed in aParentStep, directly or nested, as single
  // placements with composed transforms: deepest level first, then by step
  // index, rotation, mirror (mirrored first), shift y and shift x. False,
  // with an empty result and a log line, when the placements form a cycle,
  // nest deeper than 50 levels or give more than 2,000,000 placements; false
  // with an empty result for a parent out of range.
  bool GetExpanedChildStepRepeats(const TVectCam& aVectCam, int32_t aParentStep, TDynExpandStepRepeats& aStepRepeats);
  // Replaces the objects of every block that has placements by their copies
  // at each placement (turned about its datum, mirrored, shifted by the grid
  // offset) and empties the block's placements. False for an empty layer;
  // true when a boolean layer was processed.
  static bool BreakBlockStepRepeat_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // The same for one block; true when it had placements.
  static bool BreakBlockStepRepeat_TLayerBlock(TLayerBlock& aBlock);

  // ------------------------------------------------------------ structure operations
  // (VectManagerStructure.cpp; NewOneTLayerBlock, NewOneTBooleanLayer and
  // the Add_TVectObject operations are above.) Layer index i is the same
  // layer in every step. Bad indexes give false or do nothing.

  // Appends an empty step; nStep receives its index.
  static void NewOneStep(TVectCam& aVectCam, const std::string& aStepName, int32_t& nStep);
  // Appends to every step (making the step "Panel" first when there is
  // none) a layer aLyrName of data source vtNewCreated, unit uInch, with one
  // unnamed block; newLayerIndex receives its index in the first step.
  static void NewOneLayer(TVectCam& aVectCam, const std::string& aLyrName, int32_t& newLayerIndex);
  // Adds the objects of layer frLyr (the selected ones only, on request) to
  // layer toLyr of the same step as copies without ssSel, each naming an
  // equal symbol of the target table or a copy of its own symbol; true when
  // any was added.
  bool Add_TVectLayer0(TVectCam& aVectCam, int32_t aStep, int32_t frLyr, int32_t toLyr, bool aSelectedObjectOnly);
  // Makes the job ready for a reader: named "QuillmarkCam" when unnamed, a
  // step "Panel" when it has none, aStep clamped to the last step; when
  // layer aLyr of that step holds data (child steps counted with
  // aCheckChildStep) aLyr moves past the last layer, and when it names no
  // layer a new layer "L<aLyr>" is added to every step and aLyr becomes its
  // index. *pIsUpdated tells whether a step or layer was added.
  static void CheckAndUpdate(TVectCam& aVectCam, int32_t& aStep, int32_t& aLyr, bool* pIsUpdated,
                             bool aCheckChildStep);
  // The name, step and step-index part of CheckAndUpdate.
  static void CheckAndUpdate01(TVectCam& aVectCam, int32_t& aStep, bool* pIsUpdated);
  // Names the job "QuillmarkCam" and adds the built-in font in aDataUnit.
  void Initial_TVectCam(TVectCam& aVectCam, TValueUnit aDataUnit);
  // False for the same record; otherwise the target is released and, unless
  // the source is empty (false), becomes a copy of it (vtNewCreated, no
  // file name, selected objects only on request); true when the target
  // holds objects.
  static bool Copy_TVectLayer01(const TVectLayer& frVectLyr, TVectLayer& toVectLyr, bool aSelectedObjectOnly);
  // The same between two layers of a step; the target keeps its own name
  // unless that is empty.
  static bool Copy_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t frLyr, int32_t toLyr,
                              bool aSelectedObjectOnly);
  // Copy_TVectLayer in every step; true when any step copied.
  static bool Copy_TVectLayer02(TVectCam& aVectCam, int32_t frLyr, int32_t toLyr, bool aSelectedObjectOnly);
  // Appends every symbol slot of frLyr to toLyr's table and a copy of every
  // block (selected objects only, on request), the copied objects renumbered
  // by the old table length. False for an empty source.
  static bool Append_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t frLyr, int32_t toLyr,
                                bool aSelectedObjectOnly);
  // Moves layer frLyr to position toLyr in every step; false unless both
  // indexes exist in every step and differ.
  static bool Insert_TVectLayer(TVectCam& aVectCam, int32_t toLyr, int32_t frLyr);
  // Exchanges two layers of the one step.
  static void Swap_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t bLyr);
  static bool Delete_TVectLayer(TDynVectLayers& aVectLyrs, int32_t aDelLyr);
  // Deletes the layer from every step; false when step aStep (with its child
  // steps) is empty.
  static bool Delete_TVectLayer01(TVectCam& aVectCam, int32_t aStep, int32_t aDelLyr);
  // Releases the layer in place.
  static void Clear_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // The ODB++ type of layer aLyr in every step that has it; the signal to
  // rout types also make it a board layer.
  static void SetTOdbLayerType(TVectCam& aVectCam, int32_t aLyr, TOdbLayerType aLayerType);
  // Drops the blocks without objects, keeping the others in order; nothing
  // for an empty layer.
  static void ClearEmptyBlock(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  static void Delete_EmptyBlock(TVectLayer& aVectLyr);

  // ------------------------------------------------------------ stroke fonts and link refresh
  // (VectManagerFonts.cpp) Text and bar-code symbols link to a font record
  // of CamFonts, symbol-layer references to CamSymbolLayers; the links are
  // refreshed by name (name rule) whenever CamFonts may have moved.

  // aFont becomes the built-in font "Default" in aDataUnit: x and y size
  // 0.302 inch, glyphs for the characters 33 to 126 (an stSymbolGroup named
  // by its character, of line strokes 0.012 inch wide: stRndLine, or
  // stSqrLine when DefaultFontInRndLine is off), every other slot a free
  // stNone slot; ofMinMax computed.
  void GetDefaultFont(TOdbCamFont& aFont, TValueUnit aDataUnit);
  // Appends "Default" in aDataUnit unless a font of that name exists, then
  // refreshes every font link of the job.
  void AddDefaultFont(TVectCam& aVectCam, TValueUnit aDataUnit);
  // The first font of that name; null and false when there is none.
  static bool AssignPOdbFont(TVectCam& aVectCam, const std::string& sFntName, TOdbCamFont*& pOdbFnt);
  // An ODB++-font text or a bar code with a font name gets the link to the
  // font of that name (null when none has it); the members of a group or
  // surface are refreshed the same way. Other symbols stay as they are.
  static void Update_FontPointer_TVectSymbol(TVectCam& aVectCam, TVectSymbol& aSymb);
  // Every symbol of that layer's table; nothing for an index out of range.
  static void Update_FontPointer_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  static void Update_FontPointer_TVectStep(TVectCam& aVectCam, int32_t aStep);
  // The tables of CamSymbolLayers.
  static void Update_FontPointer_CamSymbols(TVectCam& aVectCam);
  // Every symbol of the job: symbol layers, every step (its layers and its
  // own symbol layers) and the wheels' apertures.
  static void Update_FontPointer_TVectCam(TVectCam& aVectCam);
  // Every stOutSymbolLayer symbol of the layer's table links to the first
  // symbol layer whose LyrName is its name; none, or no name: null and -1.
  static void Update_OutSymbolLayer_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  static void Update_OutSymbolLayer_TVectStep(TVectCam& aVectCam, int32_t aStep);
  static void Update_OutSymbolLayer_CamSymbols(TVectCam& aVectCam);
  // Nothing when the job has no symbol layers.
  static void Update_OutSymbolLayer_TVectCam(TVectCam& aVectCam);

  // ------------------------------------------------------------ unit change
  // (VectManagerUnits.cpp) Values are converted in place by the unit
  // switcher; angles, counts, factors, flags and texts stay. Nothing happens
  // for equal units or a unit outside TValueUnit.

  // Every length and position of the symbol from frUnit to toUnit: line
  // width, extents, outline cache and the fields of its type; the members
  // of a group or surface at every depth. A symbol-layer reference moves its
  // anchor (the referenced layer keeps its own unit); a picture keeps its
  // millimetres per pixel.
  static void ChangeDataUnit_TVectSymbol(TVectSymbol& aSymbol, TValueUnit frUnit, TValueUnit toUnit);
  // The layer's symbol table, block placements, objects (positions and
  // placements, not their scale factors), extents and block path lengths
  // from LyrDataUnit to toUnit, which then becomes LyrDataUnit. An empty
  // layer is left as it is, its unit included.
  static void ChangeDataUnit_TVectLayer(TVectLayer& aVectLyr, TValueUnit toUnit);

  // ------------------------------------------------------------ symbol text record
  // (VectSymbolTextRecord.cpp) One line of comma-separated text: type, name
  // (" " for none), island/hole, width, rotation, then the fields of the
  // type; no quoting. Numbers in the C locale; a null list is a nil list.

  // False, with an empty text, for an empty symbol and the types without a
  // record (free slots, pictures, reserved types). Point-list and NURBS
  // types write their count and then either the first point or, when
  // sExtras is given, every point as lines of sExtras.
  static bool TVectSymbolToString(const TVectSymbol& aSymbol, std::string& sSymbol, uint8_t aNumDecimal,
                                  std::vector<std::string>* sExtras);
  // aSymbol is replaced by the symbol of the record; false for an empty
  // text, a type that is missing, 0, not a number or beyond the
  // enumeration, and when the symbol read is empty. A bad number stops the
  // reading there and keeps what was read.
  static bool StringToTVectSymbol(const std::string& sSymbol, TVectSymbol& aSymbol);
  // "X,Y" lines (and "X,Y,W" for control points) in place of the list's
  // lines; false for a null list or no line.
  static bool TVecPointsToStrings(const TVecPoint* aPointHead, int32_t aNumDecimal, std::vector<std::string>* sPoints);
  static bool TNurbControlPointsToStrings(const TNurbControlPoint* aNurbCtrlPointHead, int32_t aNumDecimal,
                                          std::vector<std::string>* sPoints);
  // The corners (Left, Bottom), (Right, Bottom), (Right, Top), (Left, Top).
  static bool TFRect4PointsToStrings(const TFRect& aMinMax, int32_t aNumDecimal, std::vector<std::string>* sPoints);

  // ------------------------------------------------------------ object quad trees
  // (VectManagerQuadTree.cpp) A tree of pointers to the objects of one
  // layer, built on the kernel's quad tree. The tree refers to the layer's
  // objects: it is rebuilt after they change.

  // The root (its old tree freed) covers the layer's extents in the step;
  // every object of the layer without a state of aExcludeObjStates is
  // entered by its key point (a shape's oCXY, a line's or arc's start) or by
  // its extents, in block and list order, and loses ssSel. *pAllLayerObjNum
  // gets the number entered, *pAddedLayerObjNum the layer's objects that
  // hold ssSel once the tree's objects are marked (the marks are cleared
  // again); both start at 0. False for an empty layer or an index out of
  // range (the tree untouched) and when nothing was entered.
  bool BuildQuadTree_TVectObject_ByObjCXY(TQuadTreeNode& aQuadTreeRoot, int32_t aMaxObjNumInNode,
                                          double aMinNodeWidth, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                          const TShapeStates& aExcludeObjStates, int32_t* pAllLayerObjNum,
                                          int32_t* pAddedLayerObjNum);
  bool BuildQuadTree_TVectObject_ByObjMinMax(TQuadTreeNode& aQuadTreeRoot, int32_t aMaxObjNumInNode,
                                             double aMinNodeWidth, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                             const TShapeStates& aExcludeObjStates, int32_t* pAllLayerObjNum,
                                             int32_t* pAddedLayerObjNum);
  // The leaves holding at least one object, depth first with children in
  // their stored order; the list is emptied first. False for a null list or
  // no such leaf.
  bool GetBottomeNodesList(const TQuadTreeNode& aQuadTreeRoot, std::vector<const TQuadTreeNode*>* aNodesLst);

  // ------------------------------------------------------------ selection and edit states
  // (VectManagerStates.cpp) Objects are visited block by block, boolean
  // layer by boolean layer. An empty aEditableObjectTypes means every type;
  // an object qualifies only when it holds every state of aEditableStates.
  // ssFreezed protects an object from every adding member and every
  // removing member except the rectangle removal and the toggle. With
  // pEditIndex an adding member records (*pEditIndex, aStates) in the
  // object's edit record, unless the record already holds one of aStates.
  // pSelectedSymbolIDs, when given, is emptied and receives in ascending
  // order the symbols used by the objects that qualified. The variants
  // ending in 1 or 01 take step and layer indexes: false, or nothing, for
  // an empty layer or an index out of range.

  // Shapes whose placed extents lie in the rectangle (corners in any
  // order), lines and arcs with an end in it (edges inside): aStates added,
  // then the required states removed. True when any object qualified.
  static bool AddObjectStates_TVectLayer(TVectLayer& aVectLyr, double aMinX, double aMinY, double aMaxX, double aMaxY,
                                         const TVectObjectTypes& aEditableObjectTypes, const TShapeStates& aStates,
                                         const TShapeStates& aEditableStates, const uint8_t* pEditIndex,
                                         TDynIntegers* pSelectedSymbolIDs);
  static bool AddObjectStates_TVectLayer01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aMinX,
                                           double aMinY, double aMaxX, double aMaxY,
                                           const TVectObjectTypes& aEditableObjectTypes, const TShapeStates& aStates,
                                           const TShapeStates& aEditableStates, const uint8_t* pEditIndex,
                                           TDynIntegers* pSelectedSymbolIDs);
  // As the rectangle member, for objects whose symbol index is valid and
  // listed; false for an empty list.
  static bool AddObjectStates_ByObjVectSymbID0(TVectLayer& aVectLyr, const TDynIntegers& aSelSymbolIDs,
                                               const TShapeStates& aStates, const TShapeStates& aEditableStates,
                                               const TVectObjectTypes& aEditableObjectTypes,
                                               const uint8_t* pEditIndex);
  static bool AddObjectStates_ByObjVectSymbID1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                               const TDynIntegers& aSelSymbolIDs, const TShapeStates& aStates,
                                               const TShapeStates& aEditableStates,
                                               const TVectObjectTypes& aEditableObjectTypes,
                                               const uint8_t* pEditIndex);
  // As the rectangle member, for objects with a feature attribute whose
  // name index is listed; false for an empty list.
  static bool AddObjectStates_ByobjFeatureAttributes_Sequence0(TVectLayer& aVectLyr,
                                                               const TDynIntegers& aSelAttrNameSeqs,
                                                               const TShapeStates& aStates,
                                                               const TShapeStates& aEditableStates,
                                                               const TVectObjectTypes& aEditableObjectTypes,
                                                               const uint8_t* pEditIndex);
  static bool AddObjectStates_ByobjFeatureAttributes_Sequence1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                               const TDynIntegers& aSelAttrNameSeqs,
                                                               const TShapeStates& aStates,
                                                               const TShapeStates& aEditableStates,
                                                               const TVectObjectTypes& aEditableObjectTypes,
                                                               const uint8_t* pEditIndex);
  // Every object of any type: aStates added, the required states kept.
  static bool AddObjectStates_TVectLayer_All(TVectLayer& aVectLyr, const TShapeStates& aStates,
                                             const TShapeStates& aEditableStates, const uint8_t* pEditIndex);
  static bool AddObjectStates_TVectLayer_All01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                               const TShapeStates& aStates, const TShapeStates& aEditableStates,
                                               const uint8_t* pEditIndex);
  // aStates removed from the objects in the rectangle, frozen ones too.
  static void DelObjectStates_TVectLayer(TVectLayer& aVectLyr, double aMinX, double aMinY, double aMaxX, double aMaxY,
                                         const TVectObjectTypes& aEditableObjectTypes, const TShapeStates& aStates,
                                         TDynIntegers* pSelectedSymbolIDs);
  static void DelObjectStates_TVectLayer01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aMinX,
                                           double aMinY, double aMaxX, double aMaxY,
                                           const TVectObjectTypes& aEditableObjectTypes, const TShapeStates& aStates,
                                           TDynIntegers* pSelectedSymbolIDs);
  static void DelObjectStates_ByObjVectSymbID0(TVectLayer& aVectLyr, const TDynIntegers& aSelSymbolIDs,
                                               const TShapeStates& aStates,
                                               const TVectObjectTypes& aEditableObjectTypes);
  static void DelObjectStates_ByObjVectSymbID1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                               const TDynIntegers& aSelSymbolIDs, const TShapeStates& aStates,
                                               const TVectObjectTypes& aEditableObjectTypes);
  static void DelObjectStates_ByobjFeatureAttributes_Sequence0(TVectLayer& aVectLyr,
                                                               const TDynIntegers& aSelAttrNameSeqs,
                                                               const TShapeStates& aStates,
                                                               const TVectObjectTypes& aEditableObjectTypes);
  static void DelObjectStates_ByobjFeatureAttributes_Sequence1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                               const TDynIntegers& aSelAttrNameSeqs,
                                                               const TShapeStates& aStates,
                                                               const TVectObjectTypes& aEditableObjectTypes);
  static void DelObjectStates_TVectLayer_All(TVectLayer& aVectLyr, const TShapeStates& aStates,
                                             const TShapeStates& aEditableStates);
  static void DelObjectStates_TVectLayer_All01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                               const TShapeStates& aStates, const TShapeStates& aEditableStates);
  // Toggles aState on every object, frozen ones included.
  static void InvertObjectState_TVectLayer_All(TVectLayer& aVectLyr, TShapeState aState);
  static void InvertObjectState_TVectLayer_All01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, TShapeState aState);
  // The states of every symbol of the layer's table; the step and job
  // variants walk their layers and steps.
  static void AddTVectSymbolStates_TVectCam(TVectCam& aVectCam, const TShapeStates& aStates);
  static void AddTVectSymbolStates_TVectStep(TVectCam& aVectCam, int32_t aStep, const TShapeStates& aStates);
  static void AddTVectSymbolStates_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                              const TShapeStates& aStates);
  static void DelTVectSymbolStates_TVectCam(TVectCam& aVectCam, const TShapeStates& aStates);
  static void DelTVectSymbolStates_TVectStep(TVectCam& aVectCam, int32_t aStep, const TShapeStates& aStates);
  // With blIncludeChild the same layer of every step placed in the step,
  // at any depth, first; a step already on the way down is not entered
  // again, so placements in a cycle end.
  static void DelTVectSymbolStates_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                              const TShapeStates& aStates, bool blIncludeChild);
  // Every object whose edit record names action aActEditIndex loses the
  // states that action added, gets aAddStates, and its record is cleared.
  static void UnDoTVectObjectEdit_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, uint8_t aActEditIndex,
                                             const TShapeStates& aAddStates);

  // ------------------------------------------------------------ polygon splitting
  // (VectManagerSplit.cpp) Polygons (stMixPolygon flattened in DataUnit)
  // are cut by the kernel; with more than one piece the symbol becomes an
  // stSymbolGroup under its old name, of unnamed stPolygon members, one per
  // piece; its other common properties are dropped. One piece or none
  // leaves it as it was. Hidden and deleted symbols are left alone (their
  // extents too); the members of surfaces and groups are visited in place
  // (the convex family only stPolygon members, the vertex-limit family every
  // member, nested containers included). Extents are refreshed afterwards.
  // The layer variants work in the layer's unit (DataUnit is restored),
  // report progress "Splt.Plg.." and leave an empty layer alone; objects
  // keep their symbol indexes.

  // pMaxPointNum is not used: a convex split has no vertex limit.
  void ComplexPolygonToConvexPolygon_TVectSymbol(TVectSymbol& aSymbol, const int32_t* pMaxPointNum);
  void ComplexPolygonToConvexPolygon_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                const int32_t* pMaxPointNum);
  void ComplexPolygonToConvexPolygon_TVectStep(TVectCam& aVectCam, int32_t aStep, const int32_t* pMaxPointNum);
  void ComplexPolygonToConvexPolygon_TVectCam(TVectCam& aVectCam, const int32_t* pMaxPointNum);
  // Pieces of at most aMaxPointNum points.
  void SplitPolygon_TVectSymbol(TVectSymbol& aSymbol, int32_t aMaxPointNum);
  void SplitPolygon_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t aMaxPointNum);
  void SplitPolygon_TVectStep(TVectCam& aVectCam, int32_t aStep, int32_t aMaxPointNum);
  void SplitPolygon_TVectCam(TVectCam& aVectCam, int32_t aMaxPointNum);

  // ------------------------------------------------------------ line and arc chains
  // (VectManagerChains.cpp) A chain list points at line and arc objects that
  // stay owned by their layer; other entries are passed over. "Equal" ends
  // follow the 1e-10 rule.
  using TLineArcList = std::vector<TVectObject*>;

  // The chain as one point run (arcs flattened by the kernel's circle rule
  // in DataUnit); a joint point is written once. True with 2 points or more.
  bool LineArcObjectListToTDynFPoints(const TLineArcList& aLineArcLst, TDynFPoints& aDynFPts);
  // Turns the entries so that each starts where the one before it ends.
  static void LineArcObjectListStartEndReOrder(const TLineArcList& aLineArcLst);
  // Zero-length lines leave the list; with two entries or more aSymb becomes
  // an stMixPolygon (sName, or "mxPlg"): lines as poly-line points, arcs as
  // arc items, up to the entry that closes the chain. Unless
  // aContinueIfNotHeadTailConnected, an open chain (ends 0.001 or more
  // apart) leaves the symbol empty and gives false.
  static bool LineArcObjectListToMixPolygon(TLineArcList& aLineArcLst, TVectSymbol& aSymb,
                                            bool aReOderLineArcStartEnd, bool aContinueIfNotHeadTailConnected,
                                            const std::string& sName);
  // The chain through the line or arc picked at stXY (aTolerance_Inch in
  // the layer's unit): aStates added to (removed from) every member, the
  // list filled in chain order. The add variant drops a member that repeats
  // the segment put in just before it and orients the list. True when the
  // chain has more than one object.
  static bool AddObjectStates_ContinuedLines(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, const TFPoint& stXY,
                                             const TShapeStates& aStates, TLineArcList& aLineArcList,
                                             double aTolerance_Inch);
  static bool DelObjectStates_ContinuedLines(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, const TFPoint& stXY,
                                             const TShapeStates& aStates, TLineArcList& aLineArcList,
                                             double aTolerance_Inch);
  // Every closed chain becomes a shape object of an stMixPolygon in the
  // block and boolean mode of the line or arc it was found from. With
  // aDeleteOld the members of a converted chain get ssDel.
  bool Convert_ContinueLineArcsToMixPolygon(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aDeleteOld);
  // Every chain, offset by objDCode (1: -(|width| / 2 + space), 2: the
  // positive amount, else the centre line), becomes an stMixPolyLine.
  bool Convert_ContinueLineArcsToBufferedMixPolyLine(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                     double aBufferSpace, bool aDeleteOld);
  // stPolyLine and stMixPolyLine shapes become line and arc objects drawn
  // with a round pen "el" of half the line width.
  bool Convert_XXXPolyLineToLineArcObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aDeleteOld);
  // Converts nothing; false.
  static bool Convert_BezierPolyLineToLineObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aDeleteOld);
  // No buffer of arc polygons exists: the output is always empty.
  static void ArcPolygonBuffer(const lumitra::TLineCurveList& aArcPolygon, lumitra::TLineCurveList& nArcPolygon);

 protected:
  TVectManager() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  // The block an object is added to: *pAddToBlockID when that block exists,
  // else the last one. The layer has at least one block.
  static TLayerBlock& TargetBlock(TVectLayer& aVectLyr, const int32_t* pAddToBlockID);
  bool BuildQuadTree_TVectObject(TQuadTreeNode& aQuadTreeRoot, int32_t aMaxObjNumInNode, double aMinNodeWidth,
                                 TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                 const TShapeStates& aExcludeObjStates, int32_t* pAllLayerObjNum,
                                 int32_t* pAddedLayerObjNum, bool aByMinMax);
  // The layer walk of both polygon-splitting families.
  void SplitLayerSymbols(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aConvex, int32_t aMaxPointNum);
  TValueUnit FDataUnit = uInch;
  bool FDefaultFontInRndLine = true;
  TVectSymbolTypes FAutoCreateDummyPolygonsSymbolTypes = DefaultAutoCreateDummyPolygonsSymbolTypes;
  TM2dShapeDecoder* FShapeDecoder = nullptr;  // one reference held for the service's life
};
