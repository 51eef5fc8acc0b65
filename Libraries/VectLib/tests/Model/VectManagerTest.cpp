/*
 * Exercises the TVectManager service and its static members over the job model: creating and
 * releasing symbols, objects and ODB records, deep copies of symbols, tables, boolean layers and
 * whole jobs, free-slot reuse in symbol tables, the linked lists of objects, symbols, line-curve
 * items, traced trees and Bezier points, and the outline caches of symbols. Small factories build
 * the records. BuildJob assembles a two-step job, and OwnedAddresses gathers every heap address
 * that job owns, so a copy can be shown to share none with its source. Instance members go through
 * the fixture's FManager service reference and static ones through the VM alias.
 * ServiceDefaultsAndUnit changes the data unit of the shared service and sets it back to uInch
 * before it ends, so later tests see the default.
 */
#include "VectManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "M2dShapeDecoder.h"
#include "VectQueryer.h"

namespace {

using VM = TVectManager;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

// Runs Create_TVectSymbol with colour 0. An empty name leaves srName without a value, as
// CreateSymbolDefaults checks.
TVectSymbol MakeSymbol(TVectSymbolType aType, const std::string& aName = {}) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, aName, aType, 0);
  return s;
}

// A rectangle symbol whose Y half-size is half its X half-size; for example, radX 3 gives rectRadY
// 1.5.
TVectSymbol MakeRect(double radX, const std::string& aName = {}) {
  TVectSymbol s = MakeSymbol(stRect, aName);
  s.Rect().rectRadX = radX;
  s.Rect().rectRadY = radX / 2;
  return s;
}

// Appends each point as a TVecPoint node in the order given, so the first argument becomes the
// list head.
TVectSymbol MakePolygon(std::initializer_list<TFPoint> pts) {
  TVectSymbol s = MakeSymbol(stPolygon, "poly");
  for (const TFPoint& p : pts) {
    TVecPoint n;
    n.XY = p;
    s.PointList().Points.Add(n);
  }
  return s;
}

// A shape object at (x, y) whose own step-repeat is IdentityStepRepeat, so the release test can
// see srNX fall back to 0.
TVectObject MakeShapeObj(double x, double y) {
  TVectObject o;
  o.ObjType = otShape;
  o.Shape().oCXY = P(x, y);
  o.objStepRepeat = IdentityStepRepeat;
  return o;
}

TVectObject MakeLineObj(double x1, double y1, double x2, double y2) {
  TVectObject o;
  o.ObjType = otLine;
  o.Line().oLineSXY = P(x1, y1);
  o.Line().oLineEXY = P(x2, y2);
  return o;
}

// A quarter arc from (1, 0) to (0, 1) around the origin, counter-clockwise with a square flat end.
// Releasing it shows the orientation and end type going back to oCW and leRound.
TVectObject MakeArcObj() {
  TVectObject o;
  o.ObjType = otArc;
  o.Arc().oArcStart = P(1, 0);
  o.Arc().oArcEnd = P(0, 1);
  o.Arc().oArcCXY = P(0, 0);
  o.Arc().oArcOrient = oCCW;
  o.Arc().oArcEndType = leSqrFlat;
  return o;
}

class VectManagerTest : public ::testing::Test {
 protected:
  // Reference to the shared manager service. The instance members are called through it.
  lumitra::TServiceRef<TVectManager> FManager;
};

// ---------------------------------------------------------------- creation

TEST_F(VectManagerTest, CreateSymbolDefaults) {
  // Starts from a filled, named rectangle, so the test sees Create wipe what the record held.
  TVectSymbol none = MakeRect(3.0, "old");
  // stNone with a name and a colour still gives an empty record: no name and payload alternative
  // 0.
  VM::Create_TVectSymbol(none, "named", stNone, 0x123456);
  EXPECT_EQ(none.srSymbTp, stNone);
  EXPECT_FALSE(none.srName.has_value()) << "an stNone symbol is all zero even with a name";
  EXPECT_EQ(none.Payload.index(), 0u);

  // A NURBS symbol starts at degree 3, as an island, with Dummy at 0.
  TVectSymbol nurbs = MakeSymbol(stNurbPolygon, "n");
  EXPECT_EQ(nurbs.Nurbs().NurbKDegree, 3);
  EXPECT_EQ(*nurbs.srName, "n");
  EXPECT_EQ(nurbs.Dummy, 0);
  EXPECT_EQ(nurbs.srIslandHole, ihIsland);

  // A bitmap symbol gets an allocated but empty picture, alpha 255 and no transparent colour.
  TVectSymbol pic = MakeSymbol(stBitmap);
  ASSERT_NE(pic.Bitmap().bmpBitmap, nullptr);
  EXPECT_TRUE(pic.Bitmap().bmpBitmap->Empty());
  EXPECT_EQ(pic.Bitmap().bmpAlpha, 255);
  EXPECT_FALSE(pic.Bitmap().bmpPTransParentColor.has_value());
  EXPECT_FALSE(MakeSymbol(stRect).srName.has_value()) << "an empty name gives no name";
}

TEST_F(VectManagerTest, CreateOntoAFilledRecordReplacesItAndKeepsListLinks) {
  // The group's member is created over: it keeps its place in the list and
  // what it held is freed (the sanitizer build reports a leak otherwise).
  TVectSymbol group = MakeSymbol(stSymbolGroup);
  // Two members are built before the first one is recreated in place.
  group.Group().SymbolGrp.Add(MakePolygon({P(0, 0), P(1, 0), P(1, 1)}));
  group.Group().SymbolGrp.Add(MakeRect(1));
  TVectSymbol* first = group.Group().SymbolGrp.head();
  // Creating over the list node changes only its content. The head and the next link stay, as the
  // checks below require.
  VM::Create_TVectSymbol(*first, "new", stEllipse, 0);
  EXPECT_EQ(group.Group().SymbolGrp.head(), first);
  EXPECT_EQ(first->next, group.Group().SymbolGrp.tail());
  EXPECT_EQ(first->srSymbTp, stEllipse);

  // A traced node with a point and a child, both of which Create_TR2VSymbol drops.
  TR2vSymbol node;
  node.R2VPoints.Add(0.0, 0.0);
  node.TreeChilds.Add(TR2vSymbol{});
  // The colour 0x00FF00 goes to both the inner and the outer fill colour. Fill mode becomes
  // fmClear and alpha 0.
  VM::Create_TR2VSymbol(node, "r2v", 0x00FF00);
  EXPECT_EQ(node.R2vName, "r2v");
  EXPECT_TRUE(node.R2VPoints.IsEmpty());
  EXPECT_TRUE(node.TreeChilds.IsEmpty());
  EXPECT_EQ(node.R2vFill.InnColor, 0x00FF00);
  EXPECT_EQ(node.R2vFill.OutColor, 0x00FF00);
  EXPECT_EQ(node.R2vFill.FillMode, fmClear);
  EXPECT_EQ(node.R2vFill.Alpha, 0);
}

TEST_F(VectManagerTest, PStringToString) {
  // Absent text gives a single space when the flag is true and an empty string when it is false.
  EXPECT_EQ(VM::PStringToString(std::nullopt, true), " ");
  EXPECT_EQ(VM::PStringToString(std::nullopt, false), "");
  EXPECT_EQ(VM::PStringToString(std::string(), true), "") << "an empty text is a text, not none";
  EXPECT_EQ(VM::PStringToString(std::string("abc"), true), "abc");
}

TEST_F(VectManagerTest, ServiceDefaultsAndUnit) {
  EXPECT_TRUE(FManager->DefaultFontInRndLine());
  EXPECT_EQ(FManager->AutoCreateDummyPolygonsSymbolTypes(), DefaultAutoCreateDummyPolygonsSymbolTypes);
  EXPECT_TRUE(FManager->AutoCreateDummyPolygonsSymbolTypes().Contains(stNurbPolyLine));
  EXPECT_FALSE(FManager->AutoCreateDummyPolygonsSymbolTypes().Contains(stPolygon));
  EXPECT_EQ(FManager->DataUnit(), uInch);
  // Switching to millimetres also switches the shared TM2dShapeDecoder instance.
  FManager->SetDataUnit(uMM);
  EXPECT_EQ(FManager->DataUnit(), uMM);
  EXPECT_EQ(TM2dShapeDecoder::Instance()->DataUnit(), uMM) << "the kernel decoder follows the model's unit";
  // Sets the unit back to inches, since the service and the decoder are shared with later tests.
  FManager->SetDataUnit(uInch);
  // VectManagerProc(0) is expected to throw std::logic_error.
  EXPECT_THROW(FManager->VectManagerProc(0), std::logic_error);
}

// ---------------------------------------------------------------- release

TEST_F(VectManagerTest, ReleaseSymbolFreesWhatItOwnsAndFollowsNoLink) {
  TVectCam cam;
  // One font and two symbol layers give the released symbols something to link to.
  cam.CamFonts.resize(1);
  cam.CamFonts[0].ofFontName = "standard";
  cam.CamSymbolLayers.resize(2);
  cam.CamSymbolLayers[1].LyrName = "usr";

  TVectSymbol text = MakeSymbol(stText, "t");
  text.Text().pText = "HELLO";
  text.Text().pFontName = "standard";
  // The text links into the job's font table, and releasing the symbol must leave the font alone.
  text.Text().pOdbFont = &cam.CamFonts[0];
  text.srVectSymbDummyPolygons = {{P(0, 0), P(1, 0), P(1, 1)}};
  text.srVectSymbDummyPolygonsIslandHoles = {ihIsland};
  text.ExtensionSize = 3;
  text.pExtension = {1, 2, 3};
  text.srLineWidth = 0.5;
  // Release drops the name, the extension block and both outline arrays and sets the type to
  // stNone. Plain fields such as srLineWidth keep their value.
  VM::Release_TVectSymbol(text);
  EXPECT_EQ(text.srSymbTp, stNone);
  EXPECT_FALSE(text.srName.has_value());
  EXPECT_TRUE(text.pExtension.empty());
  EXPECT_TRUE(text.srVectSymbDummyPolygons.empty());
  EXPECT_TRUE(text.srVectSymbDummyPolygonsIslandHoles.empty());
  EXPECT_DOUBLE_EQ(text.srLineWidth, 0.5) << "plain fields stay";
  EXPECT_EQ(cam.CamFonts[0].ofFontName, "standard");

  TVectSymbol ref = MakeSymbol(stOutSymbolLayer);
  // Links to the job's symbol-layer array at index 1. The release below must not shrink or clear
  // that array.
  ref.OutSymbolLayer().pOutSymbolLayers = &cam.CamSymbolLayers;
  ref.OutSymbolLayer().OutSymbolLayerIndex = 1;
  VM::Release_TVectSymbol(ref);
  ASSERT_EQ(cam.CamSymbolLayers.size(), 2u);
  EXPECT_EQ(cam.CamSymbolLayers[1].LyrName, "usr");

  // Releasing a released (or zeroed) symbol changes nothing.
  VM::Release_TVectSymbol(ref);
  EXPECT_EQ(ref.srSymbTp, stNone);
}

TEST_F(VectManagerTest, ReleaseJobKeepsNameAndEmptiesTheRest) {
  TVectCam cam;
  cam.CamName = "QuillmarkCam";
  cam.CamFullJobPath = "/tmp/job";
  cam.CamMinMax = {0, 1, 1, 0};
  cam.CamFonts.resize(1);
  cam.CamWheels.resize(1);
  cam.CamSymbolLayers.resize(1);
  cam.CamMisc.mscAttrList.push_back({"a", "b"});
  cam.CamSteps.resize(2);
  // The job keeps its name, full path and extent box, while fonts, wheels, symbol layers,
  // attributes and steps are emptied.
  VM::Release_TVectCam(cam);
  EXPECT_EQ(cam.CamName, "QuillmarkCam");
  EXPECT_EQ(cam.CamFullJobPath, "/tmp/job");
  EXPECT_DOUBLE_EQ(cam.CamMinMax.Top, 1.0);
  EXPECT_TRUE(cam.CamFonts.empty());
  EXPECT_TRUE(cam.CamWheels.empty());
  EXPECT_TRUE(cam.CamSymbolLayers.empty());
  EXPECT_TRUE(cam.CamMisc.mscAttrList.empty());
  EXPECT_TRUE(cam.CamSteps.empty());
  TVectCam zero;
  // Releasing a default job twice does no harm and leaves it empty by IsEmpty_TVectCam.
  VM::Release_TVectCam(zero);
  VM::Release_TVectCam(zero);
  EXPECT_TRUE(TVectQueryer::IsEmpty_TVectCam(zero));
  EXPECT_TRUE(zero.CamName.empty());
}

TEST_F(VectManagerTest, ReleaseStepLayerAndBlockKeepTheirNames) {
  TVectStep step;
  step.StepName = "pcb";
  step.StepMinMax = {1, 2, 3, 4};
  // Puts one point into the profile through the three-points-per-item adder.
  VM::Add_TLineCuveList01(step.StepProfile, P(0, 0));
  step.StepChildSteps.push_back({"a", "pcb", {IdentityStepRepeat}});
  step.StepAttrList.push_back({"x", "y"});
  TVectLayer& lyr = step.StepLayers.emplace_back();
  lyr.LyrName = "top";
  lyr.LyrDataUnit = uMM;
  lyr.LyrPolarity = poNegative;
  lyr.LyrOdbLayerInfo.ifType = ltSIGNAL;
  lyr.LyrAttributeNames.push_back({1, ".smd"});
  TVectObject obj = MakeShapeObj(1, 1);
  // The layer has no block, so this creates block 0 and symbol 0 for the rectangle.
  FManager->Add_TVectObject01(lyr, MakeRect(1), obj, baOr, nullptr);
  lyr.LyrBlocks[0].lbName = "blk";
  lyr.LyrBlocks[0].lbStepRepeats.push_back(IdentityStepRepeat);

  // A copy of the block, so releasing it leaves the layer's own block in place for the layer copy
  // below.
  TLayerBlock block = lyr.LyrBlocks[0];
  // The block keeps its name and loses its step-repeats and boolean layers.
  VM::Release_TLayerBlock(block);
  EXPECT_EQ(block.lbName, "blk");
  EXPECT_TRUE(block.lbStepRepeats.empty());
  EXPECT_TRUE(block.lbBooleanLayers.empty());

  // Layer release keeps the name, unit, polarity and ODB info, and empties the symbols, blocks and
  // attribute names.
  TVectLayer lyrCopy = lyr;
  VM::Release_TVectLayer(lyrCopy);
  EXPECT_EQ(lyrCopy.LyrName, "top");
  EXPECT_EQ(lyrCopy.LyrDataUnit, uMM);
  EXPECT_EQ(lyrCopy.LyrPolarity, poNegative);
  EXPECT_EQ(lyrCopy.LyrOdbLayerInfo.ifType, ltSIGNAL);
  EXPECT_TRUE(lyrCopy.LyrVectSymbols.empty());
  EXPECT_TRUE(lyrCopy.LyrBlocks.empty());
  EXPECT_TRUE(lyrCopy.LyrAttributeNames.empty());

  // The step keeps its name and extent box, while the profile, layers, child steps and attributes
  // go.
  VM::Release_TVectStep(step);
  EXPECT_EQ(step.StepName, "pcb");
  EXPECT_DOUBLE_EQ(step.StepMinMax.Bottom, 4.0);
  EXPECT_TRUE(step.StepProfile.IsEmpty());
  EXPECT_TRUE(step.StepLayers.empty());
  EXPECT_TRUE(step.StepChildSteps.empty());
  EXPECT_TRUE(step.StepAttrList.empty());
}

TEST_F(VectManagerTest, ReleaseLayer01IgnoresIndexesOutOfRange) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepLayers.resize(1);
  cam.CamSteps[0].StepLayers[0].LyrVectSymbols.push_back(MakeRect(1));
  // Layer 1, step 1 and step -1 do not exist, and none of these calls touches the one symbol.
  VM::Release_TVectLayer01(cam, 0, 1);
  VM::Release_TVectLayer01(cam, 1, 0);
  VM::Release_TVectLayer01(cam, -1, 0);
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrVectSymbols.size(), 1u);
  VM::Release_TVectLayer01(cam, 0, 0);
  EXPECT_TRUE(cam.CamSteps[0].StepLayers[0].LyrVectSymbols.empty());
}

TEST_F(VectManagerTest, ReleaseObjectClearsTheFieldsOfItsKind) {
  TVectObject arc = MakeArcObj();
  arc.objVectSymbId = 7;
  arc.objDCode = 12;
  arc.objStates = {ssSel, ssUsed};
  arc.objFeatureAttributes = {{1, 2}};
  arc.objStepRepeat.srCcwRotDeg = 30;
  arc.objEditRecord.erEditIndex = 4;
  arc.objExtInfo.oeNet = 9;
  arc.objDummy = 5;
  // Shared fields (symbol id, D-code, states, attributes, step-repeat) are zeroed and the arc's
  // geometry is reset. ObjType, the edit record, the extra info and objDummy keep their values.
  VM::Release_TVectObject(arc);
  EXPECT_EQ(arc.objVectSymbId, 0);
  EXPECT_EQ(arc.objDCode, 0);
  EXPECT_TRUE(arc.objStates.IsEmpty());
  EXPECT_TRUE(arc.objFeatureAttributes.empty());
  EXPECT_DOUBLE_EQ(arc.objStepRepeat.srCcwRotDeg, 0.0);
  EXPECT_EQ(arc.objStepRepeat.srNX, 0);
  EXPECT_EQ(arc.ObjType, otArc);
  EXPECT_DOUBLE_EQ(arc.Arc().oArcStart.X, 0.0);
  EXPECT_EQ(arc.Arc().oArcOrient, oCW);
  EXPECT_EQ(arc.Arc().oArcEndType, leRound);
  EXPECT_EQ(arc.objEditRecord.erEditIndex, 4);
  EXPECT_EQ(arc.objExtInfo.oeNet, 9);
  EXPECT_EQ(arc.objDummy, 5);

  TVectObject shape = MakeShapeObj(3, 4);
  shape.Shape().oScaleXY = P(2, 2);
  shape.Shape().oPinNo = 8;
  // For a shape only the centre is zeroed, while scale and pin number stay.
  VM::Release_TVectObject(shape);
  EXPECT_DOUBLE_EQ(shape.Shape().oCXY.Y, 0.0);
  EXPECT_DOUBLE_EQ(shape.Shape().oScaleXY.X, 2.0) << "the other variant fields stay";
  EXPECT_EQ(shape.Shape().oPinNo, 8);
}

TEST_F(VectManagerTest, ReleaseListsFreeEveryNode) {
  // A list is the one owner of its nodes: releasing it frees every node
  // (the sanitizer build checks).
  lumitra::TVectObjectList objs;
  // Appends five nodes, each a copy of the record passed in.
  for (int i = 0; i < 5; ++i) VM::Add_TVectObjectList(objs, MakeShapeObj(i, i));
  VM::Release_TVectObjectList(objs);
  EXPECT_TRUE(objs.IsEmpty());
  EXPECT_EQ(objs.head(), nullptr);
  EXPECT_EQ(objs.tail(), nullptr);

  lumitra::TR2vSymbolList tree;
  TR2vSymbol root;
  root.R2VPoints.Add(0.0, 0.0);
  // The child is a copy of root, taken while root held one point.
  root.TreeChilds.Add(root);
  tree.Add(root);
  // Releasing the list also frees each node's point list and child tree.
  VM::Release_TR2VSymbolList(tree);
  EXPECT_TRUE(tree.IsEmpty());
}

TEST_F(VectManagerTest, ReleaseOdbRecords) {
  TUserAttribute ua;
  ua.uaUsrAttrType = utFloat;
  ua.uaNAME = "n";
  ua.uaDef = "d";
  ua.uaMinVal = 1.5;
  // The type falls back to utBoolean and both texts are emptied.
  VM::Release_TUserAttribute(ua);
  EXPECT_EQ(ua.uaUsrAttrType, utBoolean);
  EXPECT_TRUE(ua.uaNAME.empty());
  EXPECT_TRUE(ua.uaDef.empty());

  TOdbCamDcode dc;
  dc.cdDCode = 10;
  dc.cdSymbol = MakeRect(1, "r10");
  dc.cdStepRepeat = IdentityStepRepeat;
  // D-code, symbol and step-repeat all go back to zero values, and the symbol becomes stNone.
  VM::Release_TOdbCamDCode(dc);
  EXPECT_EQ(dc.cdDCode, 0);
  EXPECT_EQ(dc.cdSymbol.srSymbTp, stNone);
  EXPECT_EQ(dc.cdStepRepeat.srNX, 0);

  TOdbCamWheel wheel;
  wheel.cwWheelName = "w";
  wheel.cwDCodes.push_back(std::move(dc));
  wheel.cwAttrList.push_back({"a", "b"});
  // The wheel keeps its name but loses its D-codes and attributes.
  VM::Release_TOdbCamWheel(wheel);
  EXPECT_EQ(wheel.cwWheelName, "w");
  EXPECT_TRUE(wheel.cwDCodes.empty());
  EXPECT_TRUE(wheel.cwAttrList.empty());

  TOdbCamFont font;
  font.ofFontName = "standard";
  font.ofXSize = 1;
  font.ofCharacters.resize(256);
  // Unlike the wheel, a font loses its name, while the size field stays at 1.
  VM::Release_TOdbCamFont(font);
  EXPECT_TRUE(font.ofFontName.empty());
  EXPECT_TRUE(font.ofCharacters.empty());
  EXPECT_DOUBLE_EQ(font.ofXSize, 1.0);

  TOdbCamAttribute attr{"n", "v"};
  VM::Release_TOdbCamAttribute(attr);
  EXPECT_TRUE(attr.caName.empty() && attr.caValue.empty());

  TChildStepRepeat child{"c", "p", {IdentityStepRepeat}};
  // The child keeps the name of the step it points to, but its placements go.
  VM::Release_TChildStepRepeat(child);
  EXPECT_EQ(child.srChildStepName, "c");
  EXPECT_TRUE(child.srStepRepeats.empty());
}

// ---------------------------------------------------------------- deep copies

TEST_F(VectManagerTest, AssignSymbolCopiesAGroupDeeply) {
  TVectSymbol group = MakeSymbol(stSymbolGroup, "grp");
  // Puts a top-level outline cache and an extension block on the source, to see which of them the
  // copy keeps.
  group.srVectSymbDummyPolygons = {{P(0, 0), P(2, 0), P(2, 2)}};
  group.srVectSymbDummyPolygonsIslandHoles = {ihIsland};
  group.ExtensionSize = 2;
  group.pExtension = {7, 8};
  group.srDeg = 45;
  group.srStates = {ssHide};
  TVectSymbol poly = MakePolygon({P(0, 0), P(1, 0), P(1, 1)});
  // The member polygon carries a cache too.
  poly.srVectSymbDummyPolygons = {{P(0, 0)}};
  TVectSymbol mix = MakeSymbol(stMixPolyLine);
  // One poly-line item holding (0, 0), followed by a CCW arc item.
  VM::Add_TLineCuveList01(mix.MixList().MixPoly, P(0, 0));
  VM::Add_TLineCuveList02(mix.MixList().MixPoly, P(1, 0), P(0, 1), P(0, 0), oCCW);
  TVectSymbol inner = MakeSymbol(stIslandHoleSurface);
  // An island-hole surface keeps its members in the group list, here one named rectangle.
  VM::Add_TVectSymbolList(inner.Group().SymbolGrp, MakeRect(0.5, "innerRect"));
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, poly);
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, mix);
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, inner);

  TVectSymbol copy;
  // With the flag true the top-level cache comes along, so the copy holds one cached polygon.
  VM::Assign_TVectSymbol(copy, group, std::string(), true);
  VM::Release_TVectSymbol(group);  // the copy does not depend on the source

  EXPECT_EQ(*copy.srName, "grp");
  EXPECT_EQ(copy.srSymbTp, stSymbolGroup);
  EXPECT_DOUBLE_EQ(copy.srDeg, 45);
  EXPECT_TRUE(copy.srStates.Contains(ssHide));
  EXPECT_EQ(copy.ExtensionSize, 2);
  EXPECT_TRUE(copy.pExtension.empty()) << "a copy does not carry the extension block";
  EXPECT_EQ(copy.srVectSymbDummyPolygons.size(), 1u);
  ASSERT_EQ(copy.Group().SymbolGrp.Count(), 3u);
  const TVectSymbol& cPoly = *copy.Group().SymbolGrp.head();
  EXPECT_EQ(cPoly.PointList().Points.Count(), 3u);
  EXPECT_TRUE(cPoly.srVectSymbDummyPolygons.empty()) << "members are copied without caches";
  const TVectSymbol& cMix = *cPoly.next;
  EXPECT_EQ(cMix.MixList().MixPoly.Count(), 2u);
  EXPECT_EQ(cMix.MixList().MixPoly.tail()->lLineType, ltArc);
  const TVectSymbol& cInner = *copy.Group().SymbolGrp.tail();
  ASSERT_EQ(cInner.Group().SymbolGrp.Count(), 1u);
  EXPECT_EQ(*cInner.Group().SymbolGrp.head()->srName, "innerRect");

  TVectSymbol renamed;
  // A non-empty name replaces the copied one, and with the flag false no cache is copied.
  VM::Assign_TVectSymbol(renamed, copy, "other", false);
  EXPECT_EQ(*renamed.srName, "other");
  EXPECT_TRUE(renamed.srVectSymbDummyPolygons.empty());
  TVectSymbol unnamed = MakeRect(1);
  TVectSymbol unnamedCopy;
  // An empty name argument and an unnamed source give an unnamed copy.
  VM::Assign_TVectSymbol(unnamedCopy, unnamed, std::string(), false);
  EXPECT_FALSE(unnamedCopy.srName.has_value());
}

TEST_F(VectManagerTest, AssignSymbolOfEachOwningKind) {
  TVectCam cam;
  cam.CamFonts.resize(1);
  TVectSymbol text = MakeSymbol(stText);
  text.Text().pText = "T";
  text.Text().pFontName = "f";
  text.Text().pOdbFont = &cam.CamFonts[0];
  TVectSymbol tCopy;
  // Text and font name are copied, while the font pointer is shared rather than copied.
  VM::Assign_TVectSymbol(tCopy, text, std::string(), false);
  EXPECT_EQ(*tCopy.Text().pText, "T");
  EXPECT_EQ(tCopy.Text().pOdbFont, &cam.CamFonts[0]) << "font links are shared";

  TVectSymbol bmp = MakeSymbol(stBitmap);
  bmp.Bitmap().bmpBitmap->SetSize(3, 2);
  bmp.Bitmap().bmpPTransParentColor = 0x112233;
  TVectSymbol bCopy;
  // The bitmap copy gets its own picture of the same width, with the same transparent colour.
  VM::Assign_TVectSymbol(bCopy, bmp, std::string(), false);
  ASSERT_NE(bCopy.Bitmap().bmpBitmap, nullptr);
  EXPECT_NE(bCopy.Bitmap().bmpBitmap.get(), bmp.Bitmap().bmpBitmap.get());
  EXPECT_EQ(bCopy.Bitmap().bmpBitmap->Width(), 3);
  EXPECT_EQ(*bCopy.Bitmap().bmpPTransParentColor, 0x112233);

  TVectSymbol ref = MakeSymbol(stOutSymbolLayer);
  ref.OutSymbolLayer().OutSymbolLayerIndex = 4;
  ref.OutSymbolLayer().tmpAnchorXY = P(1, 2);
  TVectSymbol rCopy;
  // Without pOutSymbolLayers the copy's index becomes -1. Once the link is set, both the link and
  // index 4 are copied.
  VM::Assign_TVectSymbol(rCopy, ref, std::string(), false);
  EXPECT_EQ(rCopy.OutSymbolLayer().OutSymbolLayerIndex, -1) << "no array link, no index";
  ref.OutSymbolLayer().pOutSymbolLayers = &cam.CamSymbolLayers;
  VM::Assign_TVectSymbol(rCopy, ref, std::string(), false);
  EXPECT_EQ(rCopy.OutSymbolLayer().OutSymbolLayerIndex, 4);
  EXPECT_EQ(rCopy.OutSymbolLayer().pOutSymbolLayers, &cam.CamSymbolLayers);

  TVectSymbol nurbs = MakeSymbol(stNurbPolyLine);
  TNurbControlPoint cp;
  cp.nbCtrlWeight = 0.5;
  nurbs.Nurbs().NurbCtrlPoints.Add(cp);
  TVectSymbol bez = MakeSymbol(stBezierPolygon);
  VM::Add_TBzPointList(bez.BezierList().BzPoints, P(0, 0), P(1, 1), P(2, 1), P(3, 0));
  TVectSymbol nCopy, zCopy;
  // Control points and Bezier points are copied into new nodes, and the degree 3 set by Create
  // survives.
  VM::Assign_TVectSymbol(nCopy, nurbs, std::string(), false);
  VM::Assign_TVectSymbol(zCopy, bez, std::string(), false);
  EXPECT_EQ(nCopy.Nurbs().NurbKDegree, 3);
  EXPECT_DOUBLE_EQ(nCopy.Nurbs().NurbCtrlPoints.head()->nbCtrlWeight, 0.5);
  EXPECT_NE(nCopy.Nurbs().NurbCtrlPoints.head(), nurbs.Nurbs().NurbCtrlPoints.head());
  EXPECT_DOUBLE_EQ(zCopy.BezierList().BzPoints.head()->XY2.X, 3.0);
}

TEST_F(VectManagerTest, AssignSymbolOntoItselfOrOntoItsOwnMember) {
  TVectSymbol group = MakeSymbol(stSymbolGroup, "g");
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, MakeRect(1, "a"));
  // Assigning a symbol onto itself keeps its single member rather than emptying it.
  VM::Assign_TVectSymbol(group, group, std::string(), false);
  EXPECT_EQ(group.Group().SymbolGrp.Count(), 1u);
  TVectSymbol* member = group.Group().SymbolGrp.head();
  // Here the source is the group that owns the target. The member becomes a group holding a copy
  // of the rectangle, and it keeps its place in the list.
  VM::Assign_TVectSymbol(*member, group, std::string(), false);
  EXPECT_EQ(group.Group().SymbolGrp.head(), member);
  EXPECT_EQ(member->srSymbTp, stSymbolGroup);
  EXPECT_EQ(member->Group().SymbolGrp.head()->srSymbTp, stRect);
}

TEST_F(VectManagerTest, AssignObjectGivesItsOwnAttributesAndNoDCode) {
  TVectObject src = MakeLineObj(0, 0, 5, 5);
  src.objDCode = 11;
  src.objFeatureAttributes = {{0, 1}, {1, -1}};
  src.objStates = {ssSel};
  TVectObject dst = MakeArcObj();
  // The name argument plays no part for objects. The D-code is cleared on the copy, while
  // geometry, type and states come over.
  VM::Assign_TVectObject(dst, src, "ignored");
  EXPECT_EQ(dst.objDCode, 0);
  EXPECT_EQ(dst.ObjType, otLine);
  EXPECT_DOUBLE_EQ(dst.Line().oLineEXY.X, 5.0);
  EXPECT_TRUE(dst.objStates.Contains(ssSel));
  ASSERT_EQ(dst.objFeatureAttributes.size(), 2u);
  // Writing into the copy's attribute leaves the source's value at 1, so the attribute array
  // belongs to the copy alone.
  dst.objFeatureAttributes[0].faValueIndex = 99;
  EXPECT_EQ(src.objFeatureAttributes[0].faValueIndex, 1);
  EXPECT_EQ(src.objDCode, 11);
}

TEST_F(VectManagerTest, CopySymbolTableKeepsIndexesAndFreeSlots) {
  TDynVectSymbols table;
  for (int i = 0; i < 4; ++i) table.push_back(MakeRect(i + 1, "s" + std::to_string(i)));
  table[2].srVectSymbDummyPolygons = {{P(0, 0)}};
  // Slot 1 becomes stNone but stays in the table.
  VM::Delete_TDynVectSymbols(table, 1);
  TDynVectSymbols copy = {MakeRect(9)};
  // The target's one entry is replaced. Four slots come out, with slot 1 still free and index 3
  // still s3, and the cache of slot 2 is not copied.
  VM::Copy_TDynVectSymbols(table, copy);
  ASSERT_EQ(copy.size(), 4u);
  EXPECT_EQ(copy[1].srSymbTp, stNone);
  EXPECT_EQ(*copy[3].srName, "s3");
  EXPECT_TRUE(copy[2].srVectSymbDummyPolygons.empty());
  // Copying a table onto itself leaves both its size and its content unchanged.
  VM::Copy_TDynVectSymbols(copy, copy);
  EXPECT_EQ(copy.size(), 4u);
  EXPECT_EQ(*copy[0].srName, "s0");
}

TEST_F(VectManagerTest, CopyBooleanLayersOfSelectedObjectsOnly) {
  TDynBooleanLayers src(2);
  src[0].BLyrBool = baOr;
  src[1].BLyrBool = baNot;
  TVectObject a = MakeShapeObj(1, 1);
  a.objStates = {ssSel};
  VM::Add_TVectObjectList(src[0].BLyrObjects, a);
  VM::Add_TVectObjectList(src[0].BLyrObjects, MakeShapeObj(2, 2));
  VM::Add_TVectObjectList(src[1].BLyrObjects, MakeShapeObj(3, 3));
  TDynBooleanLayers dst;
  // With true, only objects holding ssSel are copied. Both boolean layers come over with their
  // modes, the second one empty.
  VM::Copy_TDynBooleanLayers(src, dst, true);
  ASSERT_EQ(dst.size(), 2u);
  EXPECT_EQ(dst[0].BLyrObjects.Count(), 1u);
  EXPECT_TRUE(dst[0].BLyrObjects.head()->objStates.Contains(ssSel)) << "copies keep their states";
  EXPECT_EQ(dst[1].BLyrBool, baNot);
  EXPECT_TRUE(dst[1].BLyrObjects.IsEmpty()) << "a boolean layer without selection stays, empty";

  // Copy_TVectObjects appends to what the target holds.
  VM::Copy_TVectObjects(src[1].BLyrObjects, dst[0].BLyrObjects, false);
  EXPECT_EQ(dst[0].BLyrObjects.Count(), 2u);
  VM::Copy_TVectObjects(dst[0].BLyrObjects, dst[0].BLyrObjects, false);
  EXPECT_EQ(dst[0].BLyrObjects.Count(), 2u) << "a list copied onto itself is unchanged";
}

TEST_F(VectManagerTest, CopyOfSmallArrays) {
  TDynAttributeNames names = {{1, "a"}, {2, "b"}};
  TDynAttributeNames namesTo = {{9, "z"}};
  // Each copy replaces the target's content, so namesTo drops its {9, z} and ends with two
  // entries.
  VM::Copy_TDynAttributeNames(names, namesTo);
  ASSERT_EQ(namesTo.size(), 2u);
  EXPECT_EQ(namesTo[1].anSequence, 2);
  EXPECT_EQ(namesTo[1].anName, "b");
  TDynAttributeTexts texts = {{3, "t"}}, textsTo;
  VM::Copy_TDynAttributeTexts(texts, textsTo);
  EXPECT_EQ(textsTo[0].atText, "t");
  TDynOdbCamAttributes attrs = {{"n", "v"}}, attrsTo;
  VM::Copy_TDynOdbCamAttributes(attrs, attrsTo);
  EXPECT_EQ(attrsTo[0].caValue, "v");
  TDynIslandHoles ih = {ihHole, ihIsland}, ihTo;
  VM::Copy_TDynIslandHoles(ih, ihTo);
  EXPECT_EQ(ihTo, ih);
  TDynStepRepeats sr = {IdentityStepRepeat}, srTo;
  VM::Copy_TDynStepRepeats(sr, srTo);
  EXPECT_EQ(srTo[0].srNX, 1);
}

// ---------------------------------------------------------------- a whole job

// A job built in code: two steps (the panel places the board), two layers
// per step with two blocks each, boolean layers of both modes, all three
// object kinds, symbols that own lists, a group, a text linked to the job's
// font, a symbol-layer reference, attributes and a profile.
TVectCam BuildJob(TVectManager& vm) {
  TVectCam cam;
  cam.CamName = "Job";
  TOdbCamFont& font = cam.CamFonts.emplace_back();
  font.ofFontName = "standard";
  font.ofCharacters.resize(256);
  // The character slot for 'A' is typed as a group by hand and given one round-line member.
  font.ofCharacters['A'].srSymbTp = stSymbolGroup;
  VM::Add_TVectSymbolList(font.ofCharacters['A'].Group().SymbolGrp, MakeSymbol(stRndLine));
  TVectLayer& usr = cam.CamSymbolLayers.emplace_back();
  usr.LyrName = "usr1";
  usr.LyrVectSymbols.push_back(MakeRect(0.2));
  TOdbCamWheel& wheel = cam.CamWheels.emplace_back();
  // A wheel with D-code 10 whose symbol is a small rectangle.
  wheel.cwDCodes.push_back({10, MakeRect(0.1), IdentityStepRepeat});
  cam.CamMisc.mscUserAttributes.push_back(TUserAttribute{});

  for (const char* stepName : {"Panel", "Board"}) {
    TVectStep& step = cam.CamSteps.emplace_back();
    step.StepName = stepName;
    // The four corner points become two poly-line items, one of 3 points and one of 1.
    for (TFPoint p : {P(0, 0), P(10, 0), P(10, 10), P(0, 10)}) VM::Add_TLineCuveList01(step.StepProfile, p);
    step.StepAttrList.push_back({".pnl_scheme", "x"});
    for (const char* lyrName : {"TOP", "BOT"}) {
      TVectLayer& lyr = step.StepLayers.emplace_back();
      lyr.LyrName = lyrName;
      lyr.LyrAttributeNames.push_back({0, ".smd"});
      int32_t blk = 0;
      // An empty name gives the new block at index 0 the name Blk1, as
      // LayerCopyThroughCopyOperationsSharesNothing checks.
      VM::NewOneTLayerBlock(lyr, blk, std::string());
      TVectSymbol text = MakeSymbol(stText, "txt");
      text.Text().pText = "$$DATE";
      text.Text().pFontName = "standard";
      text.Text().pOdbFont = &cam.CamFonts[0];
      TVectSymbol ref = MakeSymbol(stOutSymbolLayer);
      ref.OutSymbolLayer().pOutSymbolLayers = &cam.CamSymbolLayers;
      TVectSymbol group = MakeSymbol(stSymbolGroup);
      VM::Add_TVectSymbolList(group.Group().SymbolGrp, MakePolygon({P(0, 0), P(1, 0), P(0, 1)}));
      TVectObject o1 = MakeShapeObj(1, 1);
      o1.objFeatureAttributes = {{0, -1}};
      // Rectangle "r" lands in slot 0 and the polygon below in slot 1. The first two objects share
      // the block's baOr boolean layer.
      vm.Add_TVectObject01(lyr, MakeRect(0.5, "r"), o1, baOr, nullptr);
      TVectObject o2 = MakeLineObj(0, 0, 2, 2);
      vm.Add_TVectObject01(lyr, MakePolygon({P(0, 0), P(3, 0), P(3, 3)}), o2, baOr, nullptr);
      TVectObject o3 = MakeArcObj();
      // The baNot mode starts a second boolean layer for the arc, which draws the text symbol.
      vm.Add_TVectObject01(lyr, text, o3, baNot, nullptr);
      // Block 1, named "second", gets one placement. With no block given, the next two objects
      // land in it, the xor one in a boolean layer of its own.
      VM::NewOneTLayerBlock(lyr, blk, "second");
      lyr.LyrBlocks[1].lbStepRepeats.push_back(IdentityStepRepeat);
      TVectObject o4 = MakeShapeObj(5, 5);
      vm.Add_TVectObject01(lyr, ref, o4, baOr, nullptr);
      TVectObject o5 = MakeShapeObj(6, 6);
      vm.Add_TVectObject01(lyr, group, o5, baXor, nullptr);
    }
  }
  // The panel places the board twice.
  cam.CamSteps[0].StepChildSteps.push_back({"Board", "Panel", {IdentityStepRepeat, IdentityStepRepeat}});
  return cam;
}

// Every heap address a job's structure owns: array storage, list nodes,
// pictures.
void CollectOwned(const TVectSymbol& s, std::set<const void*>& out);

// Records the storage address of a non-empty array. An empty array is skipped, since it may hold
// no storage to compare.
template <class A>
void CollectArray(const A& v, std::set<const void*>& out) {
  if (!v.empty()) out.insert(v.data());
}

void CollectLayer(const TVectLayer& l, std::set<const void*>& out) {
  CollectArray(l.LyrVectSymbols, out);
  for (const TVectSymbol& s : l.LyrVectSymbols) CollectOwned(s, out);
  CollectArray(l.LyrBlocks, out);
  for (const TLayerBlock& b : l.LyrBlocks) {
    CollectArray(b.lbBooleanLayers, out);
    CollectArray(b.lbStepRepeats, out);
    for (const TBooleanLayer& bl : b.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects) {
        // Each object node's own address counts, because list nodes are heap records.
        out.insert(&o);
        CollectArray(o.objFeatureAttributes, out);
      }
  }
  CollectArray(l.LyrAttributeNames, out);
}

// Adds the cache array and then, by payload family, each point, item or member node. Group members
// are followed recursively.
void CollectOwned(const TVectSymbol& s, std::set<const void*>& out) {
  CollectArray(s.srVectSymbDummyPolygons, out);
  switch (s.Family()) {
    case lumitra::TVectSymbolFamily::PointList:
      for (const TVecPoint& p : s.PointList().Points) out.insert(&p);
      break;
    case lumitra::TVectSymbolFamily::MixList:
      for (const TLineCurve& c : s.MixList().MixPoly) out.insert(&c);
      break;
    case lumitra::TVectSymbolFamily::Group:
      for (const TVectSymbol& m : s.Group().SymbolGrp) {
        out.insert(&m);
        CollectOwned(m, out);
      }
      break;
    case lumitra::TVectSymbolFamily::Bitmap:
      out.insert(s.Bitmap().bmpBitmap.get());
      break;
    default:
      break;  // (test helper) the other kinds own no nodes
  }
}

// Covers the fonts with their character symbols, the wheels with their D-code arrays, the symbol
// layers, and each step's profile nodes, layers and child-step arrays.
std::set<const void*> OwnedAddresses(const TVectCam& cam) {
  std::set<const void*> out;
  CollectArray(cam.CamFonts, out);
  for (const TOdbCamFont& f : cam.CamFonts) {
    CollectArray(f.ofCharacters, out);
    for (const TVectSymbol& s : f.ofCharacters) CollectOwned(s, out);
  }
  CollectArray(cam.CamWheels, out);
  for (const TOdbCamWheel& w : cam.CamWheels) CollectArray(w.cwDCodes, out);
  CollectArray(cam.CamSymbolLayers, out);
  for (const TVectLayer& l : cam.CamSymbolLayers) CollectLayer(l, out);
  CollectArray(cam.CamSteps, out);
  for (const TVectStep& st : cam.CamSteps) {
    for (const TLineCurve& c : st.StepProfile) out.insert(&c);
    CollectArray(st.StepLayers, out);
    CollectArray(st.StepChildSteps, out);
    for (const TVectLayer& l : st.StepLayers) CollectLayer(l, out);
  }
  return out;
}

TEST_F(VectManagerTest, JobCopySharesNothingWithTheOriginal) {
  TVectCam original = BuildJob(*FManager);
  const TVectLayer& top = original.CamSteps[0].StepLayers[0];
  ASSERT_EQ(top.LyrBlocks.size(), 2u);
  // Block 1: the new block's baOr layer takes two objects, a baNot layer
  // the third; block 2: baOr, then baXor.
  ASSERT_EQ(top.LyrBlocks[0].lbBooleanLayers.size(), 2u);
  ASSERT_EQ(top.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Count(), 2u);
  ASSERT_EQ(top.LyrBlocks[1].lbBooleanLayers.size(), 2u);

  // The copy constructor is what is under test here.
  TVectCam copy = original;
  const std::set<const void*> a = OwnedAddresses(original);
  const std::set<const void*> b = OwnedAddresses(copy);
  // Equal counts show that the copy dropped no owned array or node.
  EXPECT_EQ(a.size(), b.size());
  for (const void* p : b) EXPECT_EQ(a.count(p), 0u) << "copy shares storage with the original";

  // The copy's links point into the copy.
  for (const TVectStep& st : copy.CamSteps)
    for (const TVectLayer& l : st.StepLayers)
      for (const TVectSymbol& s : l.LyrVectSymbols) {
        if (s.srSymbTp == stText) {
          // A text's font link is rebased onto the copy's own font table.
          EXPECT_EQ(s.Text().pOdbFont, &copy.CamFonts[0]);
        }
        if (s.srSymbTp == stOutSymbolLayer) {
          EXPECT_EQ(s.OutSymbolLayer().pOutSymbolLayers, &copy.CamSymbolLayers);
        }
      }

  // Changing one leaves the other.
  TVectLayer& copyTop = copy.CamSteps[0].StepLayers[0];
  // Changes an object, a point, a name, the font and a whole step in the copy. Each check after
  // this shows the original as it was.
  copyTop.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head()->Shape().oCXY.X = 99;
  copyTop.LyrVectSymbols[1].PointList().Points.head()->XY.Y = 42;
  copyTop.LyrVectSymbols[0].srName = "changed";
  copy.CamFonts[0].ofFontName = "other";
  VM::Release_TVectStep(copy.CamSteps[1]);
  EXPECT_DOUBLE_EQ(top.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head()->Shape().oCXY.X, 1.0);
  EXPECT_DOUBLE_EQ(top.LyrVectSymbols[1].PointList().Points.head()->XY.Y, 0.0);
  EXPECT_EQ(*top.LyrVectSymbols[0].srName, "r") << "unchanged";
  EXPECT_EQ(original.CamFonts[0].ofFontName, "standard");
  EXPECT_EQ(original.CamSteps[1].StepLayers.size(), 2u);

  // Releasing the original leaves the copy whole.
  VM::Release_TVectCam(original);
  EXPECT_EQ(copy.CamSteps[0].StepLayers[1].LyrBlocks[1].lbBooleanLayers[1].BLyrObjects.Count(), 1u);
  VM::Release_TVectCam(copy);
  EXPECT_TRUE(copy.CamSteps.empty());
}

TEST_F(VectManagerTest, LayerCopyThroughCopyOperationsSharesNothing) {
  TVectCam cam = BuildJob(*FManager);
  const TVectLayer& src = cam.CamSteps[1].StepLayers[1];
  TVectLayer dst;
  VM::Copy_TDynVectSymbols(src.LyrVectSymbols, dst.LyrVectSymbols);
  // False copies all objects, not just the selected ones.
  VM::Copy_TDynLayerBlocks(src.LyrBlocks, dst.LyrBlocks, false);
  VM::Copy_TDynAttributeNames(src.LyrAttributeNames, dst.LyrAttributeNames);
  std::set<const void*> a, b;
  CollectLayer(src, a);
  CollectLayer(dst, b);
  EXPECT_EQ(a.size(), b.size());
  for (const void* p : b) EXPECT_EQ(a.count(p), 0u);
  ASSERT_EQ(dst.LyrBlocks.size(), 2u);
  // Block names come over: the default Blk1 and "second".
  EXPECT_EQ(dst.LyrBlocks[0].lbName, "Blk1");
  EXPECT_EQ(dst.LyrBlocks[1].lbName, "second");
  EXPECT_EQ(dst.LyrBlocks[1].lbStepRepeats.size(), 1u);
  // The attribute value -1 set by BuildJob stays in the source.
  dst.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head()->objFeatureAttributes[0].faValueIndex = 5;
  EXPECT_EQ(src.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head()->objFeatureAttributes[0].faValueIndex, -1);
}

// ---------------------------------------------------------------- tables and objects

TEST_F(VectManagerTest, AddObjectReusesAFreeSlotBeforeTheTableGrows) {
  TVectLayer lyr;
  for (int i = 0; i < 4; ++i) lyr.LyrVectSymbols.push_back(MakeRect(i + 1));
  // Slots 2 and 1 are freed, in that order.
  ASSERT_TRUE(VM::Delete_TDynVectSymbols(lyr.LyrVectSymbols, 2));
  ASSERT_TRUE(VM::Delete_TDynVectSymbols(lyr.LyrVectSymbols, 1));
  TVectObject obj = MakeShapeObj(0, 0);
  FManager->Add_TVectObject01(lyr, MakeRect(7, "first"), obj, baOr, nullptr);
  EXPECT_EQ(obj.objVectSymbId, 1) << "the first free slot, searched from 0";
  EXPECT_EQ(*lyr.LyrVectSymbols[1].srName, "first");
  // The next object takes slot 2, the next free slot.
  FManager->Add_TVectObject01(lyr, MakeRect(8, "second"), obj, baOr, nullptr);
  EXPECT_EQ(obj.objVectSymbId, 2);
  FManager->Add_TVectObject01(lyr, MakeRect(9, "third"), obj, baOr, nullptr);
  EXPECT_EQ(obj.objVectSymbId, 4) << "no free slot left: the table grows";
  EXPECT_EQ(lyr.LyrVectSymbols.size(), 5u);
  ASSERT_EQ(lyr.LyrBlocks.size(), 1u) << "a layer without blocks gets exactly one";
  // The block created for the object gets no name.
  EXPECT_TRUE(lyr.LyrBlocks[0].lbName.empty());
  EXPECT_EQ(lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.tail()->objVectSymbId, 4);
}

TEST_F(VectManagerTest, NewBooleanLayerStartsWhenTheModeChanges) {
  TVectLayer lyr;
  TVectObject obj = MakeShapeObj(0, 0);
  // The modes run or, or, not, not, or. A new boolean layer starts at each change, giving layers
  // of 2, 2 and 1 objects.
  for (TBooleanMode mode : {baOr, baOr, baNot, baNot, baOr})
    FManager->Add_TVectObject01(lyr, MakeRect(1), obj, mode, nullptr);
  const TDynBooleanLayers& bls = lyr.LyrBlocks[0].lbBooleanLayers;
  ASSERT_EQ(bls.size(), 3u);
  EXPECT_EQ(bls[0].BLyrBool, baOr);
  EXPECT_EQ(bls[0].BLyrObjects.Count(), 2u);
  EXPECT_EQ(bls[1].BLyrBool, baNot);
  EXPECT_EQ(bls[1].BLyrObjects.Count(), 2u);
  EXPECT_EQ(bls[2].BLyrObjects.Count(), 1u);

  // Add_TVectObject02 with the existing symbol 0.
  TVectObject* last = nullptr;
  const TBooleanMode mXor = baXor;
  // Symbol 0 already exists. The xor mode opens a fourth boolean layer, and 'last' is set to the
  // node added.
  EXPECT_TRUE(VM::Add_TVectObject02(lyr, 0, obj, last, &mXor, true, nullptr));
  ASSERT_EQ(bls.size(), 4u);
  EXPECT_EQ(last, bls[3].BLyrObjects.head());
  EXPECT_EQ(last->objVectSymbId, 0);
  EXPECT_TRUE(VM::Add_TVectObject02(lyr, 0, obj, last, nullptr, true, nullptr));
  EXPECT_EQ(bls.size(), 4u) << "without a mode the object joins the last boolean layer";
  // With symbol -1 nothing is added: the object's id is set to -1, 'last' to null, and the fourth
  // layer keeps its two objects.
  EXPECT_FALSE(VM::Add_TVectObject02(lyr, -1, obj, last, nullptr, true, nullptr));
  EXPECT_EQ(obj.objVectSymbId, -1);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(bls[3].BLyrObjects.Count(), 2u);

  // A chosen block, and a new named block.
  int32_t blk = -1;
  // With an empty name, the block at index 1 is named Blk2, one above its index.
  VM::NewOneTLayerBlock(lyr, blk, std::string());
  EXPECT_EQ(blk, 1);
  EXPECT_EQ(lyr.LyrBlocks[1].lbName, "Blk2");
  ASSERT_EQ(lyr.LyrBlocks[1].lbBooleanLayers.size(), 1u);
  const int32_t first = 0;
  // Block 0 is chosen even though block 1 exists. Its last layer is xor, so the or mode opens a
  // fifth layer.
  FManager->Add_TVectObject01(lyr, MakeRect(1), obj, baOr, &first);
  EXPECT_EQ(lyr.LyrBlocks[0].lbBooleanLayers.size(), 5u);
  EXPECT_TRUE(lyr.LyrBlocks[1].lbBooleanLayers[0].BLyrObjects.IsEmpty());
}

TEST_F(VectManagerTest, AddSymbolToTableAlwaysAppends) {
  TDynVectSymbols table;
  table.push_back(MakeRect(1));
  table.push_back(MakeRect(2));
  VM::Delete_TDynVectSymbols(table, 0);
  int32_t idx = -1;
  TVectSymbol rect = MakeRect(3, "r");
  rect.srVectSymbDummyPolygons = {{P(0, 0)}};
  // Slot 0 is free, yet the symbol goes to index 2, so this adder does not reuse slots.
  FManager->Add_TDynVectSymbols(table, rect, &idx);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(*table[2].srName, "r");
  EXPECT_TRUE(table[2].srVectSymbDummyPolygons.empty()) << "a copy without cache; rect is no auto-cache type";
  // Appending one of the table's own slots.
  FManager->Add_TDynVectSymbols(table, table[2], nullptr);
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(*table[3].srName, "r");
}

TEST_F(VectManagerTest, DeleteFromSymbolTable) {
  TDynVectSymbols table;
  for (int i = 0; i < 10; ++i) table.push_back(MakeRect(i + 1));
  // Deleting frees the slot in place: the size stays 10 and slot 5 becomes stNone.
  EXPECT_TRUE(VM::Delete_TDynVectSymbols(table, 5));
  EXPECT_EQ(table.size(), 10u);
  EXPECT_EQ(table[5].srSymbTp, stNone);
  EXPECT_EQ(table[6].srSymbTp, stRect);
  // Index 10 and index -1 are outside the table, so both calls return false.
  EXPECT_FALSE(VM::Delete_TDynVectSymbols(table, 10));
  EXPECT_FALSE(VM::Delete_TDynVectSymbols(table, -1));
}

TEST_F(VectManagerTest, DeleteObjectFreesItsSymbolOnlyWhenUnused) {
  TVectLayer lyr;
  TVectObject a = MakeShapeObj(1, 1);
  FManager->Add_TVectObject01(lyr, MakeRect(1), a, baOr, nullptr);  // symbol 0
  TVectObject* pLast = nullptr;
  TVectObject b = MakeShapeObj(2, 2);
  // A second object that reuses symbol 0. pLast points at its node.
  VM::Add_TVectObject02(lyr, 0, b, pLast, nullptr, true, nullptr);  // shares symbol 0
  TVectObject* pA = lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head();
  TVectObject* pB = pLast;

  TVectObject stranger = MakeShapeObj(3, 3);
  stranger.objVectSymbId = 0;
  // An object that the layer does not hold is refused.
  EXPECT_FALSE(VM::Delete_TVectObject(lyr, &stranger));
  EXPECT_EQ(stranger.objVectSymbId, 0) << "an object the layer does not hold is left untouched";
  EXPECT_FALSE(VM::Delete_TVectObject(lyr, nullptr));

  // The slot survives while another object still draws symbol 0.
  EXPECT_TRUE(VM::Delete_TVectObject(lyr, pA));
  EXPECT_EQ(lyr.LyrVectSymbols[0].srSymbTp, stRect) << "the other object still uses the symbol";
  EXPECT_EQ(lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Count(), 1u);
  EXPECT_TRUE(VM::Delete_TVectObject(lyr, pB));
  EXPECT_EQ(lyr.LyrVectSymbols[0].srSymbTp, stNone) << "the last user is gone: the slot is free";
  EXPECT_TRUE(lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.IsEmpty());
}

TEST_F(VectManagerTest, ObjectListsCopyTheCallersRecord) {
  lumitra::TVectObjectList list;
  TVectObject obj = MakeShapeObj(1, 1);
  obj.objFeatureAttributes = {{1, 2}};
  // The list stores its own copy, so releasing obj afterwards leaves the node's attribute and
  // centre in place.
  VM::Add_TVectObjectList(list, obj);
  VM::Release_TVectObject(obj);
  EXPECT_EQ(list.head()->objFeatureAttributes.size(), 1u);
  EXPECT_DOUBLE_EQ(list.head()->Shape().oCXY.X, 1.0);

  // Inserting before the head makes the new node the head.
  VM::Insert_TVectObjectList(list, list.head(), MakeShapeObj(0, 0));
  EXPECT_DOUBLE_EQ(list.head()->Shape().oCXY.X, 0.0);
  TVectObject stranger;
  // An anchor that is not in the list, or null, inserts nothing, so the count stays 2.
  VM::Insert_TVectObjectList(list, &stranger, MakeShapeObj(5, 5));
  VM::Insert_TVectObjectList(list, nullptr, MakeShapeObj(5, 5));
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_FALSE(VM::Delete_TVectObjectList(list, &stranger));
  EXPECT_FALSE(VM::Delete_TVectObjectList(list, nullptr));
  // Removing the tail leaves one node.
  EXPECT_TRUE(VM::Delete_TVectObjectList(list, list.tail()));
  EXPECT_EQ(list.Count(), 1u);
}

TEST_F(VectManagerTest, SymbolListOperations) {
  lumitra::TVectSymbolList list;
  for (const char* n : {"a", "b", "c"}) VM::Add_TVectSymbolList(list, MakeRect(1, n));
  // Inserting before the tail gives the order a, b, x, c.
  VM::Insert_TVectSymbolList(list, list.tail(), MakeRect(1, "x"));
  std::vector<std::string> names;
  for (const TVectSymbol& s : list) names.push_back(*s.srName);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "x", "c"}));

  // The reversed order is c, x, b, a.
  VM::Reverse_TVectSymbolList(list);
  EXPECT_EQ(*list.head()->srName, "c");
  TVectSymbol* first = list.head();
  TVectSymbol* last = list.tail();
  // Swap exchanges the contents of the two nodes. The nodes stay where they are, so the head now
  // holds a and the tail holds c.
  VM::Swap_PVectSymbol(first, last);
  EXPECT_EQ(list.head(), first) << "nodes keep their places";
  EXPECT_EQ(*first->srName, "a");
  EXPECT_EQ(*last->srName, "c");

  TVectSymbol other = MakeRect(2, "stranger");
  EXPECT_FALSE(VM::Delete_TVectSymbolList(list, &other));
  EXPECT_EQ(*other.srName, "stranger") << "a stranger's node is left alone";
  EXPECT_FALSE(VM::Delete_TVectSymbolList(list, nullptr));
  // Deleting the head node, which now holds a, leaves three.
  EXPECT_TRUE(VM::Delete_TVectSymbolList(list, first));
  EXPECT_EQ(list.Count(), 3u);

  // A group and its own member are never exchanged (the member would hold
  // itself).
  TVectSymbol group = MakeSymbol(stSymbolGroup, "g");
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, MakeRect(1, "m"));
  TVectSymbol* member = group.Group().SymbolGrp.head();
  // Swapping a group with its own member is refused, and both keep their names.
  VM::Swap_PVectSymbol(&group, member);
  EXPECT_EQ(*group.srName, "g");
  EXPECT_EQ(*member->srName, "m");
}

TEST_F(VectManagerTest, LineCurveListStoresThreePointsPerItem) {
  lumitra::TLineCurveList list;
  // Seven points fill items of 3, 3 and 1: points 0–2, 3–5 and 6.
  for (int i = 0; i < 7; ++i) VM::Add_TLineCuveList01(list, P(i, 0));
  std::vector<int32_t> counts;
  for (const TLineCurve& c : list) counts.push_back(c.PolyLine().lPtNum);
  EXPECT_EQ(counts, (std::vector<int32_t>{3, 3, 1}));
  EXPECT_DOUBLE_EQ(list.tail()->PolyLine().lPoints[0].X, 6.0) << "no point repeated between items";

  // An arc from (6, 0) to (7, 1) about (7, 0), clockwise.
  VM::Add_TLineCuveList02(list, P(6, 0), P(7, 1), P(7, 0), oCW);
  VM::Add_TLineCuveList01(list, P(8, 8));
  EXPECT_EQ(list.tail()->lLineType, ltPolyLine) << "after an arc a new poly-line item starts";
  EXPECT_EQ(list.tail()->PolyLine().lPtNum, 1);
  // A Bezier item. The list now holds 3 poly-line items, the arc, the 1-point poly-line and this
  // one, 6 items in all.
  VM::Add_TLineCuveList03(list, P(8, 8), P(9, 9), P(10, 9), P(11, 8));
  EXPECT_EQ(list.Count(), 6u);
  // Two items back from the tail is the arc.
  TLineCurve* arc = list.tail()->prior->prior;
  // Deleting the arc drops the count to 5, and the null delete does nothing.
  VM::Delete_TLinCurveList(list, arc);
  VM::Delete_TLinCurveList(list, nullptr);
  EXPECT_EQ(list.Count(), 5u);
}

TEST_F(VectManagerTest, ReversingALineCurveListTwiceRestoresIt) {
  lumitra::TLineCurveList list;
  // Points (0,0), (1,2), (2,4) and (3,6) make items of 3 points and 1 point.
  for (int i = 0; i < 4; ++i) VM::Add_TLineCuveList01(list, P(i, i * 2));
  VM::Add_TLineCuveList02(list, P(3, 6), P(5, 6), P(4, 6), oCCW);
  VM::Add_TLineCuveList03(list, P(5, 6), P(6, 7), P(7, 7), P(8, 6));
  const lumitra::TLineCurveList original = list;

  // Reversal flips the item order and each item's direction. The Bezier now starts at (8, 6), with
  // its old second control point (x 7) as the first. The arc runs from (5, 6) and turns clockwise.
  // The first poly-line item, now last, reads x 2, 1, 0.
  VM::Reverse_TLineCurveList(list);
  const TLineCurve& bz = *list.head();
  ASSERT_EQ(bz.lLineType, ltBzCurve);
  EXPECT_DOUBLE_EQ(bz.BzCurve().lXY1.X, 8.0);
  EXPECT_DOUBLE_EQ(bz.BzCurve().lCP1.X, 7.0);
  const TLineCurve& arc = *bz.next;
  EXPECT_DOUBLE_EQ(arc.Arc().lArcSXY.X, 5.0);
  EXPECT_EQ(arc.Arc().lArcOrient, oCW);
  const TLineCurve& tailItem = *list.tail();
  EXPECT_DOUBLE_EQ(tailItem.PolyLine().lPoints[0].X, 2.0);
  EXPECT_DOUBLE_EQ(tailItem.PolyLine().lPoints[2].X, 0.0);

  // A second reversal must give back, item by item, the type, points, orientation and control
  // points.
  VM::Reverse_TLineCurveList(list);
  ASSERT_EQ(list.Count(), original.Count());
  for (const TLineCurve *a = list.head(), *b = original.head(); a; a = a->next, b = b->next) {
    ASSERT_EQ(a->lLineType, b->lLineType);
    switch (a->lLineType) {
      case ltPolyLine:
        EXPECT_EQ(a->PolyLine().lPtNum, b->PolyLine().lPtNum);
        for (int k = 0; k < a->PolyLine().lPtNum; ++k)
          EXPECT_DOUBLE_EQ(a->PolyLine().lPoints[k].Y, b->PolyLine().lPoints[k].Y);
        break;
      case ltArc:
        EXPECT_EQ(a->Arc().lArcOrient, b->Arc().lArcOrient);
        EXPECT_DOUBLE_EQ(a->Arc().lArcEXY.X, b->Arc().lArcEXY.X);
        break;
      case ltBzCurve:
        EXPECT_DOUBLE_EQ(a->BzCurve().lCP2.X, b->BzCurve().lCP2.X);
        break;
    }
  }
}

TEST_F(VectManagerTest, TracedTreeAndBezierLists) {
  lumitra::TR2vSymbolList list;
  TR2vSymbol node;
  VM::Create_TR2VSymbol(node, "n", 0);
  node.R2VPxls.Add(0.0, 0.0);
  // Two copies of the node go into the list.
  list.Add(node);
  list.Add(node);
  TR2vSymbol stranger;
  stranger.R2VPoints.Add(0.0, 0.0);
  // A node that is not in the list is refused, and its point list is left alone.
  EXPECT_FALSE(VM::Delete_TR2vSymbolList(list, &stranger));
  EXPECT_EQ(stranger.R2VPoints.Count(), 1u) << "a stranger's lists are left alone";
  EXPECT_TRUE(VM::Delete_TR2vSymbolList(list, list.head()));
  EXPECT_EQ(list.Count(), 1u);

  TR2vSymbol tree;
  tree.R2VPoints.Add(0.0, 0.0);
  tree.TreeChilds.Add(node);
  // Releasing frees the points and the child tree, so IsEmpty_TR2vSymbol holds.
  VM::Release_TR2VSymbol(tree);
  EXPECT_TRUE(TVectQueryer::IsEmpty_TR2vSymbol(tree));

  lumitra::TBzPointList bz;
  VM::Add_TBzPointList(bz, P(0, 0), P(1, 1), P(2, 1), P(3, 0));
  // The second segment's second control point is (5, 1).
  VM::Add_TBzPointList(bz, P(3, 0), P(4, 1), P(5, 1), P(6, 0));
  EXPECT_DOUBLE_EQ(bz.tail()->CP2.X, 5.0);
  // The head is removed and the null delete is ignored, leaving one segment.
  VM::Delete_TBzPointList(bz, bz.head());
  VM::Delete_TBzPointList(bz, nullptr);
  EXPECT_EQ(bz.Count(), 1u);
  VM::Release_TBzPointList(bz);
  EXPECT_TRUE(bz.IsEmpty());
}

// ---------------------------------------------------------------- outline caches

TEST_F(VectManagerTest, ReleaseOutlineCachesOfALayerAndItsChildSteps) {
  TVectCam cam = BuildJob(*FManager);
  // Gives every symbol of every layer a one-polygon cache, and gives each group's first member one
  // too.
  auto fillCaches = [&cam] {
    for (TVectStep& st : cam.CamSteps)
      for (TVectLayer& l : st.StepLayers)
        for (TVectSymbol& s : l.LyrVectSymbols) {
          s.srVectSymbDummyPolygons = {{P(0, 0), P(1, 1), P(0, 1)}};
          s.srVectSymbDummyPolygonsIslandHoles = {ihIsland};
          if (s.srSymbTp == stSymbolGroup)
            s.Group().SymbolGrp.head()->srVectSymbDummyPolygons = {{P(0, 0)}};
        }
  };
  // True when any symbol of that step's layer still has a cache.
  auto cached = [&cam](int step, int lyr) {
    for (const TVectSymbol& s : cam.CamSteps[step].StepLayers[lyr].LyrVectSymbols)
      if (!s.srVectSymbDummyPolygons.empty()) return true;
    return false;
  };
  fillCaches();
  // Panel (0) places Board (1): layer 0 of both loses its caches, layer 1
  // keeps them.
  VM::ReleaseDummyPolygons_TVectLayer01(cam, 0, 0);
  EXPECT_FALSE(cached(0, 0));
  EXPECT_FALSE(cached(1, 0));
  EXPECT_TRUE(cached(0, 1));
  for (const TVectSymbol& s : cam.CamSteps[0].StepLayers[0].LyrVectSymbols)
    if (s.srSymbTp == stSymbolGroup) {
      // Group members lose their caches too.
      EXPECT_TRUE(s.Group().SymbolGrp.head()->srVectSymbDummyPolygons.empty());
    }

  // Steps that place each other in a cycle end the walk instead of
  // recursing without end.
  fillCaches();
  // The board now places "panel", and that name matches step Panel, which closes a cycle.
  cam.CamSteps[1].StepChildSteps.push_back({"panel", "Board", {IdentityStepRepeat}});
  // Starting from the board's layer 1 clears that layer and the panel's layer 1, while layer 0
  // stays cached.
  VM::ReleaseDummyPolygons_TVectLayer01(cam, 1, 1);
  EXPECT_FALSE(cached(1, 1));
  EXPECT_FALSE(cached(0, 1));
  EXPECT_TRUE(cached(0, 0));

  fillCaches();
  // Step 5 and layer 7 do not exist, so no cache changes.
  VM::ReleaseDummyPolygons_TVectLayer01(cam, 5, 0);
  VM::ReleaseDummyPolygons_TVectLayer01(cam, 0, 7);
  EXPECT_TRUE(cached(0, 0));
  // Step-level release clears every layer of the step, here both of them.
  VM::ReleaseDummyPolygons_TVectStep(cam.CamSteps[0]);
  EXPECT_FALSE(cached(0, 0));
  EXPECT_FALSE(cached(0, 1));
}

TEST_F(VectManagerTest, AddingACurveSymbolBuildsItsOutlineCache) {
  // B-spline symbols are in AutoCreateDummyPolygonsSymbolTypes: appending one
  // to a table builds its outline cache on the way in.
  TDynVectSymbols table;
  TVectSymbol spline = MakeSymbol(stBSpline);
  spline.BSpline().bsXY2 = P(1, 0);
  spline.BSpline().bsCP = P(0.5, 1);
  spline.srLineWidth = 0.01;
  // Adding the spline to the table builds its outline cache, with one island-hole entry per
  // polygon.
  FManager->Add_TDynVectSymbols(table, spline, nullptr);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].srSymbTp, stBSpline);
  EXPECT_FALSE(table[0].srVectSymbDummyPolygons.empty());
  EXPECT_EQ(table[0].srVectSymbDummyPolygons.size(),
            table[0].srVectSymbDummyPolygonsIslandHoles.size());
}

}  // namespace
