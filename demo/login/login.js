// The demo login: a real publisher checks the account here. Entering the game navigates to the
// launcher's game-start address, "client://loadgame|" followed by the game server's start
// address, which the launcher intercepts. The game server is the host that served this page.
(function () {
  var form = document.getElementById("login");
  var user = document.getElementById("user");
  var status = document.getElementById("status");
  // index.html?auto=1: an unattended run; the demo game then plays by itself and ends.
  // index.html?autoplay=1: the player logs in, the demo game then plays by itself and ends.
  var auto = /[?&]auto=1(&|$)/.test(location.search);
  var autoPlay = auto || /[?&]autoplay=1(&|$)/.test(location.search);

  function startAddress(name) {
    return "http://" + location.host + "/game/start?user=" + encodeURIComponent(name) + (autoPlay ? "&demoAuto=1" : "");
  }

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var name = user.value.trim();
    if (!name) {
      status.textContent = "请输入账号";
      return;
    }
    status.textContent = "正在进入游戏...";
    location.href = "client://loadgame|" + startAddress(name);
  });

  // Unattended runs log in by themselves after a moment.
  if (auto) {
    status.textContent = "自动登录...";
    setTimeout(function () { form.requestSubmit(); }, 1500);
  }
})();
