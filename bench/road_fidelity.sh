#!/bin/sh
# The road's fidelity test over many generated pictures (the test run in CI
# takes a handful): road_fidelity.sh BUILD_DIR [SEEDS]
# or over a folder of real PNG pictures: road_fidelity.sh BUILD_DIR --pictures DIR
# Each picture goes through ConvertPictureToGerber, gerbv draws the file on
# the picture's pixel grid, and the drawing is compared with the thresholded
# picture (Apps/Lumitra/tests/RoadFidelityTest.cpp).
set -eu
build=${1:?usage: road_fidelity.sh BUILD_DIR [SEEDS | --pictures DIR]}
# No per-test time limit: a thousand seeds take minutes.
export LUMITRA_TEST_SECONDS=0 QT_QPA_PLATFORM=offscreen
if [ "${2:-}" = "--pictures" ]; then
  LUMITRA_FIDELITY_PICTURES=${3:?usage: road_fidelity.sh BUILD_DIR --pictures DIR} \
    exec "$build/Apps/Lumitra/Lumitra_tests" --gtest_filter='RoadFidelity.RealPictures'
fi
LUMITRA_FIDELITY_SEEDS=${2:-300} \
  exec "$build/Apps/Lumitra/Lumitra_tests" --gtest_filter='RoadFidelity.GeneratedArtworkOfEveryKind'
