"""The module figures for pip: setuptools hands the build to CMake, which builds the one target
figures_python from the tree this folder is in, as the project's own build does, and the module
it makes is what pip installs. The version is the project's, from its CMakeLists.txt."""
import os
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def project_version():
    with open(os.path.join(TREE, "CMakeLists.txt"), encoding="utf-8") as lists:
        return re.search(r"project\(figures VERSION ([0-9.]+)", lists.read()).group(1)


class BuiltByCMake(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.run(["cmake", "-S", TREE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DBUILD_TESTING=OFF", "-DFIGURES_BATCH=OFF", "-DFIGURES_PYTHON=ON",
                        f"-DPYTHON_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "figures_python", "--parallel"],
                       check=True)
        built = os.path.join(build, "python", "figures" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)


setup(version=project_version(), ext_modules=[BuiltByCMake("figures")],
      cmdclass={"build_ext": BuildWithCMake})
