// A movie for the tests of what a game gets from its host, written the way a game uses it: it
// traces what it sees of each feature, then ends with fscommand "quit" unless told to stay.
//
// Parameters (FlashVars):
//   save=TEXT   reads the saved data objects "settings" (traced as "saved" and its value) and
//               "medium" (traced as "kept" and its value's length), keeps TEXT in the first and
//               flushes (traced as "flush" and the result), keeps 4 MiB in "medium" ("medium"
//               and the result), then tries to keep more than a game may in "big" ("big" and the
//               result, or "big refused")
//   net=BASE    loads from the HTTP server at BASE (http://host:port/), one after the other:
//               the text "text" ("text" and what came), the bytes "moved" (a redirect to 256
//               bytes; "bytes" and their hex), the picture "picture.png" ("picture" and its size),
//               a POST of "a=1&b=汉" to "echo" ("post" and the answer), "missing" (a 404), then
//               "file:///etc/hostname" and the relative "local.txt"; a failed load traces its
//               name and the error event's type
//   links=1     follows links: https://game.test/pay?a=1&b=2 in "_blank", http://game.test/forum in
//               "_self", file:///etc/hostname in "_blank", then traces "links followed" ten frames
//               later (the page is still the player's)
//   limits=A,B  tries what a desktop player offered beyond the above and traces each outcome:
//               localconnection, camera, microphone, printjob, filereference, clipboard,
//               fullscreen, capabilities
//   fullscreen=1  fills the stage with a button that asks for full screen when clicked, traces
//               "fullscreen" and the state at each change of it, and keeps running
//   input=1     shows a focused input text field, traces "input ready", then "input" and the
//               field's text at each change, and keeps running
//   stay=1      keeps running at the end instead of quitting
import flash.display.Loader;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.SecurityErrorEvent;
import flash.net.SharedObject;
import flash.net.URLLoader;
import flash.net.URLLoaderDataFormat;
import flash.net.URLRequest;
import flash.net.URLRequestMethod;
import flash.utils.ByteArray;

class Main {
	static function main() {
		var parameters = flash.Lib.current.loaderInfo.parameters;
		flash.Lib.trace("url " + flash.Lib.current.loaderInfo.url);
		var base:String = Reflect.field(parameters, "net");
		if (base != null)
			network(base, function() rest(parameters));
		else
			rest(parameters);
	}

	static function rest(parameters:Dynamic) {
		if (Reflect.field(parameters, "links") == "1") {
			Reflect.deleteField(parameters, "links");
			links(function() rest(parameters));
			return;
		}
		if (Reflect.field(parameters, "input") == "1") {
			inputField();
			return;
		}
		if (Reflect.field(parameters, "fullscreen") == "1") {
			fullScreenButton();
			return;
		}
		var tried:String = Reflect.field(parameters, "limits");
		if (tried != null)
			limits(tried.split(","));
		var save:String = Reflect.field(parameters, "save");
		if (save != null)
			savedData(save);
		if (Reflect.field(parameters, "stay") != "1")
			flash.Lib.fscommand("quit", "");
	}

	static function inputField() {
		var field = new flash.text.TextField();
		field.type = flash.text.TextFieldType.INPUT;
		field.border = true;
		field.width = 300;
		field.height = 200;
		field.addEventListener(Event.CHANGE, function(_) flash.Lib.trace("input " + field.text));
		flash.Lib.current.addChild(field);
		flash.Lib.current.stage.focus = field;
		flash.Lib.trace("input ready");
	}

	static function fullScreenButton() {
		var stage = flash.Lib.current.stage;
		var button = new flash.display.Sprite();
		button.graphics.beginFill(0x2080ff);
		button.graphics.drawRect(0, 0, 320, 240);
		button.graphics.endFill();
		button.buttonMode = true;
		button.addEventListener(flash.events.MouseEvent.CLICK, function(_) {
			stage.displayState = flash.display.StageDisplayState.FULL_SCREEN;
		});
		stage.addEventListener(flash.events.FullScreenEvent.FULL_SCREEN, function(e:flash.events.FullScreenEvent) {
			flash.Lib.trace("fullscreen " + e.fullScreen + " " + stage.displayState);
		});
		flash.Lib.current.addChild(button);
		flash.Lib.trace("fullscreen button");
	}

	static var tried:Array<String>;

	static function attempt(name:String, action:Void->Dynamic) {
		if (tried.indexOf(name) < 0)
			return;
		try {
			flash.Lib.trace(name + " " + action());
		} catch (error:Dynamic) {
			flash.Lib.trace(name + " threw " + error);
		}
	}

	static function limits(names:Array<String>) {
		tried = names;
		attempt("localconnection", function() {
			var receiver = new flash.net.LocalConnection();
			receiver.client = {heard: function(text:String) flash.Lib.trace("localconnection heard " + text)};
			receiver.connect("_launcherProbe");
			var sender = new flash.net.LocalConnection();
			sender.addEventListener(flash.events.StatusEvent.STATUS, function(e:flash.events.StatusEvent)
				flash.Lib.trace("localconnection send " + e.level));
			sender.send("_launcherProbe", "heard", "hello");
			return "connected as " + receiver.domain;
		});
		attempt("camera", function() return flash.media.Camera.getCamera() + " of " + flash.media.Camera.names.length);
		attempt("microphone", function() return flash.media.Microphone.getMicrophone() + " of " + flash.media.Microphone.names.length);
		attempt("printjob", function() return new flash.printing.PrintJob().start());
		attempt("filereference", function() return new flash.net.FileReference().browse());
		attempt("clipboard", function() {
			flash.system.System.setClipboard("launcher");
			return "set";
		});
		attempt("fullscreen", function() {
			flash.Lib.current.stage.displayState = flash.display.StageDisplayState.FULL_SCREEN;
			return flash.Lib.current.stage.displayState;
		});
		attempt("capabilities", function() return "audio " + flash.system.Capabilities.hasAudio + " printing "
			+ flash.system.Capabilities.hasPrinting + " ime " + flash.system.Capabilities.hasIME);
	}

	static function links(next:Void->Void) {
		flash.Lib.getURL(new URLRequest("https://game.test/pay?a=1&b=2"), "_blank");
		flash.Lib.getURL(new URLRequest("http://game.test/forum"), "_self");
		flash.Lib.getURL(new URLRequest("file:///etc/hostname"), "_blank");
		var frames = 0;
		var counter:Dynamic->Void = null;
		counter = function(_) {
			if (++frames < 10)
				return;
			flash.Lib.current.removeEventListener(Event.ENTER_FRAME, counter);
			flash.Lib.trace("links followed");
			next();
		};
		flash.Lib.current.addEventListener(Event.ENTER_FRAME, counter);
	}

	static function load(name:String, request:URLRequest, binary:Bool, got:Dynamic->String, next:Void->Void) {
		var loader = new URLLoader();
		if (binary)
			loader.dataFormat = URLLoaderDataFormat.BINARY;
		loader.addEventListener(Event.COMPLETE, function(_) {
			flash.Lib.trace(name + " " + got(loader.data));
			next();
		});
		var failed = function(e:Event) {
			flash.Lib.trace(name + " " + e.type);
			next();
		};
		loader.addEventListener(IOErrorEvent.IO_ERROR, failed);
		loader.addEventListener(SecurityErrorEvent.SECURITY_ERROR, failed);
		loader.load(request);
	}

	static function network(base:String, done:Void->Void) {
		var text = function(data:Dynamic):String return data;
		var hex = function(data:Dynamic):String {
			var bytes:ByteArray = data;
			var out = new StringBuf();
			for (i in 0...bytes.length)
				out.add(StringTools.hex(bytes[i], 2));
			return out.toString();
		};
		var post = new URLRequest(base + "echo");
		post.method = URLRequestMethod.POST;
		post.data = "a=1&b=汉";
		load("text", new URLRequest(base + "text"), false, text, function()
			load("bytes", new URLRequest(base + "moved"), true, hex, function()
				picture(base + "picture.png", function()
					load("post", post, false, text, function()
						load("missing", new URLRequest(base + "missing"), false, text, function()
							load("file", new URLRequest("file:///etc/hostname"), false, text, function()
								load("relative", new URLRequest("local.txt"), false, text, done)))))));
	}

	static function picture(address:String, next:Void->Void) {
		var loader = new Loader();
		loader.contentLoaderInfo.addEventListener(Event.COMPLETE, function(_) {
			flash.Lib.trace("picture " + loader.content.width + "x" + loader.content.height);
			next();
		});
		loader.contentLoaderInfo.addEventListener(IOErrorEvent.IO_ERROR, function(e:Event) {
			flash.Lib.trace("picture " + e.type);
			next();
		});
		loader.load(new URLRequest(address));
	}

	static function savedData(text:String) {
		// As a game reads its settings at start: no null check.
		var settings = SharedObject.getLocal("settings");
		var medium = SharedObject.getLocal("medium");
		flash.Lib.trace("saved " + settings.data.value);
		flash.Lib.trace("kept " + (medium.data.value == null ? 0 : medium.data.value.length));
		settings.data.value = text;
		flash.Lib.trace("flush " + settings.flush());
		// Large values pass, up to what a game may keep in all.
		medium.data.value = filler(4 * 1024 * 1024);
		flash.Lib.trace("medium " + medium.flush());
		var big = SharedObject.getLocal("big");
		big.data.value = filler(11 * 1024 * 1024);
		try {
			flash.Lib.trace("big " + big.flush());
		} catch (error:Dynamic) {
			flash.Lib.trace("big refused");
		}
	}

	static function filler(length:Int):String {
		var text = "x";
		while (text.length < length)
			text += text;
		return text.substr(0, length);
	}
}
