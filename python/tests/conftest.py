"""Where the tests find the built helper, the example effect and the fixture plug-in.

TIDEWELL_BUILD names the build folder (default: build/default of this repository); TIDEWELL_HELPER the
helper (default: the one in that folder). Tests that need what is not built are skipped, saying what to build.
"""

import os
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "python"))

BUILD = Path(os.environ.get("TIDEWELL_BUILD", REPO / "build" / "default"))
HELPER = Path(os.environ.get("TIDEWELL_HELPER", BUILD / "src" / "tidewell-vst"))
GAIN_BUNDLE = BUILD / "examples" / "TidewellGain.vst3"
FIXTURE_LIBRARY = BUILD / "tests" / "fixtures" / "effect" / "effect_fixture.so"
BUILD_HINT = ("cmake --preset default && "
              "cmake --build --preset default --target tidewell-vst tidewell_examples tidewell_fixtures")

STEREO_GAIN_CID = "BE2E0A9121BD9807C3EB818A0B8E437E"


def _needs(path: Path) -> None:
    if not path.exists():
        pytest.skip("%s is not built (%s; or set TIDEWELL_BUILD / TIDEWELL_HELPER)" % (path, BUILD_HINT))


def pytest_configure(config):
    config.addinivalue_line("markers", "no_helper: the test starts no helper (it runs without a build)")


@pytest.fixture(autouse=True)
def helper(request, monkeypatch):
    """Every test finds the built helper through TIDEWELL_HELPER, as a user's program would."""
    if request.node.get_closest_marker("no_helper"):
        return None
    _needs(HELPER)
    monkeypatch.setenv("TIDEWELL_HELPER", str(HELPER))
    return str(HELPER)


@pytest.fixture
def gain_bundle():
    _needs(GAIN_BUNDLE)
    return str(GAIN_BUNDLE)


@pytest.fixture
def fixture_bundle(tmp_path):
    """Makes <tmp>/<name>.vst3/Contents/x86_64-linux/<name>.so around the effect fixture library."""
    _needs(FIXTURE_LIBRARY)

    def make(name: str = "Fixture") -> str:
        folder = tmp_path / (name + ".vst3") / "Contents" / "x86_64-linux"
        folder.mkdir(parents=True)
        (folder / (name + ".so")).symlink_to(FIXTURE_LIBRARY)
        return str(tmp_path / (name + ".vst3"))

    return make
